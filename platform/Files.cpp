/*
 * Maps backslash-separated Windows-1252 entry paths onto a disk with case-sensitive UTF-8 names,
 * and reads and writes whole files. Lookups go down one component at a time through matchChild,
 * which asks a TFolderListings when the caller passes one and reads the disk otherwise. For
 * writing, GuardedPath picks the target and CreateParentFolders then makes the folders above it.
 * TFolderListings keys its caches by the path text from folderKey, so what a run creates must be
 * reported through Added, or a listing already read stays without it.
 */
#include "platform/Files.h"

#include "platform/Text1252.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

// The result has at least one element: an empty path gives one empty string, and "a\b\" gives "a",
// "b" and "". Both path walks refuse empty components, so doubled, leading or trailing backslashes
// fail there.
std::vector<std::string> SplitEntryPath(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t p = path.find('\\', start);
        parts.push_back(path.substr(start, p == std::string::npos ? std::string::npos : p - start));
        if (p == std::string::npos) break;
        start = p + 1;
    }
    return parts;
}

fs::path BaseFolder(const std::string& base) { return base.empty() ? fs::path(".") : fs::path(base); }

namespace {
// The child of dir named exactly comp, when it is of the kind wanted (links followed).
std::optional<fs::path> exactChild(const fs::path& dir, const std::string& comp, bool wantDir) {
    std::error_code ec;
    fs::path exact = dir / Cp1252ToUtf8(comp);
    auto st = fs::status(exact, ec);
    if (!ec && (wantDir ? fs::is_directory(st) : fs::is_regular_file(st))) return exact;
    return std::nullopt;
}

// Finds the child of dir named like comp (Windows-1252) without regard to case; an exact
// match wins, then the first name in byte order.
std::optional<fs::path> matchChild(const fs::path& dir, const std::string& comp, bool wantDir,
                                   TFolderListings* listings = nullptr) {
    if (listings) return listings->Match(dir, comp, wantDir);
    if (auto exact = exactChild(dir, comp, wantDir)) return exact;
    std::optional<fs::path> found;
    // Scanned folder links have IsDir false, so a link to a folder is found by its exact name
    // above but not by a name in other case. Links to files do match here.
    for (const auto& e : ListDirSorted(dir)) {
        if (!SameText(DiskNameToCp1252(e.Name), comp)) continue;
        // A name of the wrong kind does not end the search: a file "DATA" is passed over when a
        // folder "data" is wanted.
        if (wantDir ? e.IsDir : e.IsFile) {
            found = dir / e.Name;
            break;
        }
    }
    return found;
}

std::optional<fs::path> resolve(const std::string& base, const std::string& entryPath,
                                bool wantDir, TFolderListings* listings = nullptr) {
    auto parts = SplitEntryPath(entryPath);
    fs::path cur = BaseFolder(base);
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string& c = parts[i];
        // These would leave or confuse the walk: joining a component that starts with '/' replaces
        // the path so far, and a NUL ends the name early in system calls.
        if (c.empty() || c == "." || c == ".." || c.find('/') != std::string::npos ||
            c.find('\0') != std::string::npos)
            return std::nullopt;
        bool last = i + 1 == parts.size();
        // Components before the last must be folders whatever the caller wants; wantDir applies to
        // the last one alone.
        auto next = matchChild(cur, c, last ? wantDir : true, listings);
        if (!next) return std::nullopt;
        cur = *next;
    }
    return cur;
}
} // namespace

std::optional<fs::path> ResolveCaseless(const std::string& base, const std::string& entryPath,
                                        TFolderListings* Listings) {
    return resolve(base, entryPath, false, Listings);
}

std::optional<fs::path> ResolveFolderCaseless(const std::string& base,
                                              const std::string& entryPath) {
    return resolve(base, entryPath, true);
}

// Stricter than the check in resolve, since ':' is refused too. Testing the bytes before
// conversion is enough, because UTF-8 encodes non-ASCII characters without any ASCII byte.
bool SafeComponent(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name)
        if (c == ':' || c == '/' || c == '\\' || c == '\0') return false;
    return true;
}

namespace {
// The canonical form of a path whose last components may not exist yet.
std::string canonicalText(const fs::path& p) {
    std::error_code ec;
    // Made absolute first, because weakly_canonical leaves a relative path relative when no part
    // of it exists. Links are followed in the part that exists; the rest is normalised as text.
    return fs::weakly_canonical(fs::absolute(p, ec), ec).lexically_normal().string();
}

// One key per folder however its path ends ("out/" and "out" are one folder). The paths of
// one run are built the same way each time, so they need no further normalising.
std::string folderKey(const fs::path& dir) {
    std::string key = dir.string();
    while (key.size() > 1 && key.back() == '/') key.pop_back();
    return key;
}
} // namespace

TFolderListings::TListing& TFolderListings::listing(const fs::path& dir) {
    // A folder that is missing or unreadable is remembered as an empty listing and not read again;
    // Added fills it in later. The returned reference stays valid when the map grows.
    auto [it, fresh] = FFolders.try_emplace(folderKey(dir));
    if (fresh) {
        ++FReads;
        for (auto& e : ListDirSorted(dir)) // sorted: each name's list stays in byte order
            it->second[UpperCase(DiskNameToCp1252(e.Name))].push_back(std::move(e));
    }
    return it->second;
}

// As matchChild without listings, from the listing: the exact name first (a link by what
// it leads to), then the first name in byte order of the kind wanted.
std::optional<fs::path> TFolderListings::Match(const fs::path& dir, const std::string& comp,
                                               bool wantDir) {
    const TListing& names = listing(dir);
    const auto named = names.find(UpperCase(comp));
    if (named == names.end()) return std::nullopt;
    const std::string exact = Cp1252ToUtf8(comp);
    for (const TDirEntry& e : named->second) {
        if (e.Name != exact) continue;
        // ListDirSorted leaves IsDir false for a link even when it leads to a folder, so the disk
        // is asked about its target.
        if (!e.IsLink) {
            if (wantDir ? e.IsDir : e.IsFile) return dir / e.Name;
        } else if (auto linked = exactChild(dir, comp, wantDir)) {
            return linked;
        }
    }
    // Reached when the exact name is absent or of the wrong kind. With "DATA" and "data" on disk,
    // asking for "Data" gives "DATA", as 'D' (68) sorts before 'd' (100).
    for (const TDirEntry& e : named->second)
        if (wantDir ? e.IsDir : e.IsFile) return dir / e.Name;
    return std::nullopt;
}

// Takes the name as on disk, unlike Match, and wants the same bytes. An unlisted name counts as no
// link, which suits a file yet to be made.
bool TFolderListings::IsLink(const fs::path& dir, const std::string& name) {
    const TListing& names = listing(dir);
    const auto named = names.find(UpperCase(DiskNameToCp1252(name)));
    if (named == names.end()) return false;
    for (const TDirEntry& e : named->second)
        if (e.Name == name) return e.IsLink;
    return false;
}

bool TFolderListings::IsMadeFolder(const fs::path& dir) const {
    return FMade.count(folderKey(dir)) != 0;
}

void TFolderListings::MadeFolder(const fs::path& dir) {
    FMade.insert(folderKey(dir));
}

std::string TFolderListings::Canonical(const fs::path& dir) {
    auto [it, fresh] = FCanonical.try_emplace(folderKey(dir));
    if (fresh) {
        // Trailing slashes go so that GuardedPath can append "/" and a name; the root "/" itself
        // stays.
        it->second = canonicalText(dir);
        while (it->second.size() > 1 && it->second.back() == '/') it->second.pop_back();
    }
    return it->second;
}

void TFolderListings::Added(const fs::path& path, bool isDir) {
    const auto folder = FFolders.find(folderKey(path.parent_path()));
    if (folder == FFolders.end()) return; // read from disk when first needed
    const std::string name = path.filename().string();
    auto& list = folder->second[UpperCase(DiskNameToCp1252(name))];
    // Inserting at the sorted place keeps the byte order that Match relies on to pick the first
    // name.
    auto at = std::lower_bound(list.begin(), list.end(), name,
                               [](const TDirEntry& e, const std::string& n) { return e.Name < n; });
    // A name already listed is updated in place, so rewriting a file adds no second entry.
    if (at != list.end() && at->Name == name) {
        at->IsDir = isDir;
        at->IsFile = !isDir;
        at->IsLink = false;
        return;
    }
    TDirEntry e;
    e.Name = name;
    e.IsDir = isDir;
    e.IsFile = !isDir;
    list.insert(at, std::move(e));
    if (isDir) MadeFolder(path);
}

std::optional<fs::path> GuardedPath(const std::string& base, const std::string& entryPath,
                                    TFolderListings* Listings) {
    auto parts = SplitEntryPath(entryPath);
    // All components are checked before the walk, so a bad one at the end is refused before any
    // folder is looked up.
    for (const auto& c : parts)
        if (!SafeComponent(c)) return std::nullopt;
    fs::path root = BaseFolder(base);
    fs::path cur = root, parent = root;
    for (size_t i = 0; i < parts.size(); ++i) {
        bool last = i + 1 == parts.size();
        if (last) parent = cur;
        const std::optional<fs::path> existing = matchChild(cur, parts[i], !last, Listings);
        // A missing component is appended under its converted name; lookups below it then find
        // nothing, and the remaining components are appended the same way.
        cur = existing ? *existing : cur / Cp1252ToUtf8(parts[i]);
    }
    // Folders reached through links could still lead elsewhere: compare canonical forms.
    // Over a run, each folder's form is found once; a name that is a link itself is
    // followed every time.
    auto rootStr = Listings ? Listings->Canonical(root) : canonicalText(root);
    std::string curStr;
    if (Listings) {
        const std::string name = cur.filename().string();
        // A last component that is no link cannot lead elsewhere, so its parent's cached form plus
        // the name is its canonical form.
        if (!Listings->IsLink(parent, name)) curStr = Listings->Canonical(parent) + "/" + name;
    }
    if (curStr.empty()) curStr = canonicalText(cur);
    // The closing slash makes the prefix end at a component: with base "/out", the path "/out2/x"
    // does not start with "/out/" and is refused.
    if (!rootStr.empty() && rootStr.back() != '/') rootStr += '/';
    if (curStr.compare(0, rootStr.size(), rootStr) != 0) return std::nullopt;
    return cur;
}

void CreateParentFolders(const fs::path& file, TFolderListings* Listings) {
    fs::path dir = file.parent_path();
    if (dir.empty()) throw std::runtime_error("Unable to create directory");
    std::error_code ec;
    if (Listings && Listings->IsMadeFolder(dir)) return;
    if (fs::is_directory(dir, ec)) {
        if (Listings) Listings->MadeFolder(dir);
        return;
    }
    // The folders that are missing, innermost first, to note once they are made.
    std::vector<fs::path> missing;
    // Collected before create_directories, since afterwards none would be missing. symlink_status
    // counts a dangling link as present, so the climb stops there.
    if (Listings)
        for (fs::path d = dir; !d.empty() && !fs::exists(fs::symlink_status(d, ec));
             d = d.parent_path()) {
            missing.push_back(d);
            if (d == d.parent_path()) break;
        }
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir))
        throw std::runtime_error("Unable to create directory " + dir.string());
    // GuardedPath may have cached empty listings for these folders while they did not exist.
    // Noting them lets a later entry spelled in other case reuse them. Without Listings the vector
    // is empty, so the pointer is not used.
    for (auto d = missing.rbegin(); d != missing.rend(); ++d) Listings->Added(*d, true);
    if (Listings) Listings->MadeFolder(dir);
}

std::vector<TDirEntry> ListDirSorted(const fs::path& dir) {
    std::vector<TDirEntry> list;
    std::error_code ec;
    fs::directory_iterator it(dir, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        TDirEntry e;
        e.Name = it->path().filename().string();
        // A separate error code keeps a failed query on one entry from ending the loop, which
        // stops on ec.
        std::error_code ec2;
        e.IsLink = it->is_symlink(ec2);
        e.IsDir = it->is_directory(ec2) && !e.IsLink;
        e.IsFile = it->is_regular_file(ec2);
        list.push_back(std::move(e));
    }
    std::sort(list.begin(), list.end(),
              [](const TDirEntry& a, const TDirEntry& b) { return a.Name < b.Name; });
    return list;
}

bool SameFile(const std::string& A, const std::string& B) {
    if (A.empty() || B.empty()) return A.empty() && B.empty();
    std::error_code ec;
    if (fs::equivalent(A, B, ec)) return true;
    if (!ec) return false; // both exist and are two files
    // One of them is not there (yet): the places their names lead to decide.
    return canonicalText(A) == canonicalText(B);
}

std::string ReadWholeFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("Cannot open file \"" + file.string() + "\". " +
                                      std::strerror(errno));
    std::string data;
    in.seekg(0, std::ios::end);
    auto len = in.tellg();
    in.seekg(0);
    if (len > 0) {
        data.resize(size_t(len));
        in.read(data.data(), len);
        // Fewer bytes than the measured length set the fail state, so a file that shrank meanwhile
        // throws instead of returning a tail of zero bytes.
        if (!in) throw std::runtime_error("Stream read error");
    }
    return data;
}

void WriteWholeFile(const fs::path& file, const void* data, size_t size) {
    // An existing file is emptied but keeps its permissions; 0666, reduced by the umask, applies
    // to new files only.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        throw std::runtime_error("Cannot create file \"" + file.string() + "\". " +
                                 std::strerror(errno));
    const auto* from = static_cast<const char*>(data);
    // One write may take only part: of 10000 bytes, if 4096 are taken, the next call starts at
    // 4096 with 5904 left. Size 0 skips the loop and leaves an empty file.
    for (size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, from + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(fd);
            throw std::runtime_error("Stream write error");
        }
        done += size_t(n);
    }
    // Some file systems report a delayed write error only at close, so its result counts as well.
    if (::close(fd) != 0) throw std::runtime_error("Stream write error");
}

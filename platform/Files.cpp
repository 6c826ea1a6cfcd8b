#include "platform/Files.h"

#include "platform/Text1252.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>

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
// Finds the child of dir named like comp (Windows-1252) without regard to case.
std::optional<fs::path> matchChild(const fs::path& dir, const std::string& comp, bool wantDir) {
    std::error_code ec;
    fs::path exact = dir / Cp1252ToUtf8(comp);
    auto st = fs::status(exact, ec);
    if (!ec && (wantDir ? fs::is_directory(st) : fs::is_regular_file(st))) return exact;
    std::optional<fs::path> found;
    for (const auto& e : ListDirSorted(dir)) {
        if (!SameText(DiskNameToCp1252(e.Name), comp)) continue;
        if (wantDir ? e.IsDir : e.IsFile) {
            found = dir / e.Name;
            break;
        }
    }
    return found;
}

std::optional<fs::path> resolve(const std::string& base, const std::string& entryPath,
                                bool wantDir) {
    auto parts = SplitEntryPath(entryPath);
    fs::path cur = BaseFolder(base);
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string& c = parts[i];
        if (c.empty() || c == "." || c == ".." || c.find('/') != std::string::npos ||
            c.find('\0') != std::string::npos)
            return std::nullopt;
        bool last = i + 1 == parts.size();
        auto next = matchChild(cur, c, last ? wantDir : true);
        if (!next) return std::nullopt;
        cur = *next;
    }
    return cur;
}
} // namespace

std::optional<fs::path> ResolveCaseless(const std::string& base, const std::string& entryPath) {
    return resolve(base, entryPath, false);
}

std::optional<fs::path> ResolveFolderCaseless(const std::string& base,
                                              const std::string& entryPath) {
    return resolve(base, entryPath, true);
}

bool SafeComponent(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name)
        if (c == ':' || c == '/' || c == '\\' || c == '\0') return false;
    return true;
}

std::optional<fs::path> GuardedPath(const std::string& base, const std::string& entryPath) {
    auto parts = SplitEntryPath(entryPath);
    for (const auto& c : parts)
        if (!SafeComponent(c)) return std::nullopt;
    fs::path root = BaseFolder(base);
    fs::path cur = root;
    for (size_t i = 0; i < parts.size(); ++i) {
        bool last = i + 1 == parts.size();
        std::optional<fs::path> existing;
        if (!last) existing = matchChild(cur, parts[i], true);
        else existing = matchChild(cur, parts[i], false);
        cur = existing ? *existing : cur / Cp1252ToUtf8(parts[i]);
    }
    // Folders reached through links could still lead elsewhere: compare canonical forms.
    std::error_code ec;
    fs::path canonRoot = fs::weakly_canonical(fs::absolute(root, ec), ec);
    fs::path canonCur = fs::weakly_canonical(fs::absolute(cur, ec), ec);
    auto rootStr = canonRoot.lexically_normal().string();
    auto curStr = canonCur.lexically_normal().string();
    if (!rootStr.empty() && rootStr.back() != '/') rootStr += '/';
    if (curStr.compare(0, rootStr.size(), rootStr) != 0) return std::nullopt;
    return cur;
}

void CreateParentFolders(const fs::path& file) {
    fs::path dir = file.parent_path();
    if (dir.empty()) throw std::runtime_error("Unable to create directory");
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir))
        throw std::runtime_error("Unable to create directory " + dir.string());
}

std::vector<TDirEntry> ListDirSorted(const fs::path& dir) {
    std::vector<TDirEntry> list;
    std::error_code ec;
    fs::directory_iterator it(dir, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        TDirEntry e;
        e.Name = it->path().filename().string();
        std::error_code ec2;
        e.IsDir = it->is_directory(ec2) && !it->is_symlink(ec2);
        e.IsFile = it->is_regular_file(ec2);
        list.push_back(std::move(e));
    }
    std::sort(list.begin(), list.end(),
              [](const TDirEntry& a, const TDirEntry& b) { return a.Name < b.Name; });
    return list;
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
        if (!in) throw std::runtime_error("Stream read error");
    }
    return data;
}

void WriteWholeFile(const fs::path& file, const void* data, size_t size) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("Cannot create file \"" + file.string() + "\". " +
                                       std::strerror(errno));
    out.write(static_cast<const char*>(data), std::streamsize(size));
    out.close();
    if (!out) throw std::runtime_error("Stream write error");
}

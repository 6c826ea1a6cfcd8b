/*
 * Fills the tree from enciphered archive tables and from loose files on disk. LoadPaks clears the
 * tree, runs ReadPak over each chosen archive, then adds loose files the archives lack, sorts the
 * tree and last the path index. ReadPak takes the deciphered table from readTable and turns each
 * record into folder nodes through AddDirNode and file nodes through addFileNode, entering each
 * file in PathIndex. ReloadPak takes the same route with ReloadFlag raised, which makes those two
 * helpers look for existing nodes before adding new ones. PakKey, ReloadFlag, PathIndex and
 * IsReloadedArchive are shared globals, so loads and reloads must not overlap.
 */
#include "archive/u_Pak.h"

#include "archive/u_Stream.h"
#include "platform/Files.h"
#include "platform/Settings.h"
#include "platform/Text1252.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

const char* const DefaultPakKey =
    "AVQF3FCKE50GRIAYXJP2AMEYO5QGA0JGIIH2NHBTVOA1VOGGU5H3GSSIARKPRQPQKKYEOIAQG1XRX0J4F5OEAEF"
    "I4DD3LL45VJTVOA1VOGGUKE50GRIAYX";
std::string PakKey;
std::vector<std::string> CommandLineParams;
IFolderDialog* FolderDialog = nullptr;
bool ReloadFlag = false;

// ---- table key ----

bool ValidPakKey(const std::string& Key) {
    if (Key.size() != 118) return false;
    for (char c : Key)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

void SetupPakKey() {
    std::string key = ReadSetting("Pak", "Key", DefaultPakKey);
    // The check comes before the assignment, so a bad setting throws and leaves the previous
    // PakKey in place.
    if (!ValidPakKey(key))
        throw std::runtime_error("The archive key ([Pak] Key in " + SettingsFileName() +
                                 ") must be 118 upper-case letters and digits.");
    PakKey = key;
}

void CipherTable(uint8_t* Data, size_t Size, const std::string& Key, size_t First) {
    const size_t n = Key.size();
    if (!n) return;
    // First lets a caller start in the middle of a table: with a key of 118 characters, First =
    // 120 starts at key character 2.
    size_t k = First % n;
    for (size_t i = 0; i < Size; ++i) {
        // XOR is its own inverse, so a second pass with the same Key and First restores the bytes.
        Data[i] ^= uint8_t(Key[k]);
        if (++k == n) k = 0;
    }
}

// ---- game folder ----

bool HoldsArxExe(const std::string& Dir) { return ResolveCaseless(Dir, "Arx.exe").has_value(); }

std::string FindArxDir() {
    std::string result = ReadSetting("Game", "Folder");
    // The registry is asked only when the setting is empty; a configured folder without Arx.exe
    // goes on to the dialog instead.
    if (result.empty()) result = WineGameFolder();
    if (!result.empty() && result.back() != '/') result += '/';
    if (!result.empty() && HoldsArxExe(result)) return result;
    std::string chosen;
    if (FolderDialog && FolderDialog->Execute("Directory of Arx Fatalis", chosen) && !chosen.empty()) {
        result = chosen;
        if (result.back() != '/') result += '/';
    }
    return result;
}

// ---- tree order ----

int CompareTreeNodes(const TTreeNode* a, const TTreeNode* b) {
    bool fa = a->IsFolder(), fb = b->IsFolder();
    if (fa != fb) return fa ? -1 : 1;
    return CompareText(a->Text, b->Text);
}

// ---- loading ----


namespace {

// An empty component passes here on purpose: "graph\obj\" splits into "graph", "obj" and "", and
// AddDirNode skips the last one.
bool unsafeComponent(std::string_view c) {
    return c == "." || c == ".." || c.find(':') != std::string_view::npos ||
           c.find('/') != std::string_view::npos;
}

// A directory name of a table is read past when any component could lead out of the
// folder an extraction writes into.
bool unsafeDirName(std::string_view name) {
    size_t start = 0;
    for (;;) {
        size_t bs = name.find('\\', start);
        if (unsafeComponent(name.substr(start, bs == std::string_view::npos ? bs : bs - start)))
            return true;
        if (bs == std::string_view::npos) return false;
        start = bs + 1;
    }
}

bool unsafeFileName(std::string_view name) {
    // A file name must be a single component, so unlike a directory name it may hold no backslash.
    return name.empty() || unsafeComponent(name) || name.find('\\') != std::string_view::npos;
}

bool hiddenExt(std::string_view name) {
    size_t dot = name.rfind('.');
    // The 4 counts the dot and three letters: "a.doc" gives 5 - 1 = 4, while "a.docx" gives 5 and
    // is not hidden. It also guarantees that ext[0] to ext[2] exist.
    if (dot == std::string_view::npos || name.size() - dot != 4) return false;
    std::string_view ext = name.substr(dot + 1);
    char e[3] = {UpperChar(ext[0]), UpperChar(ext[1]), UpperChar(ext[2])};
    return (e[0] == 'D' && e[1] == 'O' && e[2] == 'C') || (e[0] == 'O' && e[1] == 'L' && e[2] == 'D');
}

// Whether the archive names met during one reload name the archive being read: they are
// compared as files (an archive named relative to the current folder on the command line is
// the one a dialog names by its full path), once per distinct name.
class TSameArchive {
public:
    void Start(const std::string& PakFile) {
        FPakFile = PakFile;
        // The remembered answers are relative to FPakFile, so they must go when it changes.
        FKnown.clear();
    }
    bool operator()(const std::string& Name) {
        if (Name == FPakFile) return true;
        auto it = FKnown.find(Name);
        // SameFile runs at most once per name; without the cache a reload would repeat it for each
        // matching entry.
        if (it == FKnown.end()) it = FKnown.emplace(Name, SameFile(Name, FPakFile)).first;
        return it->second;
    }

private:
    std::string FPakFile;
    std::unordered_map<std::string, bool> FKnown;
};
// Meaningful only after Start, which ReadPak calls in a reload before any entry reaches
// addFileNode.
TSameArchive IsReloadedArchive;

// Adds (or, in a reload, updates) a file node. Returns the node that now stands for the
// entry and whether it is new.
TTreeNode* addFileNode(const std::string& name, const std::string& pakFile, TTreeNode* parent,
                       int32_t size, int32_t offset, int32_t flags, int32_t usize, TArxTree& tree) {
    // Outside a reload no search is made, so the same path in two archives gives two sibling
    // nodes.
    if (ReloadFlag) {
        // The same path exactly (extension included); of several, the one of this archive.
        const auto& siblings = parent ? parent->Children : tree.Roots();
        TTreeNode* existing = nullptr;
        for (TTreeNode* s : siblings) {
            if (s->IsFolder() || !SameText(s->Text, name)) continue;
            if (IsReloadedArchive(s->Data->FPakFile)) {
                existing = s;
                break;
            }
            // The first node of that path from another archive is the fallback; the loop goes on
            // because a later sibling may belong to the reloaded archive.
            if (!existing) existing = s;
        }
        if (existing) {
            // The data is overwritten in place, so the node's address stays valid for those who
            // hold it. A fallback node changes over to this archive through FPakFile.
            TArxNode& a = *existing->Data;
            a.FPakFile = pakFile;
            a.FSize = size;
            a.FOffset = offset;
            a.FFlags = flags;
            a.FUSize = usize;
            return existing;
        }
    }
    auto data = std::make_unique<TArxNode>();
    data->FPakFile = pakFile;
    data->FSize = size;
    data->FOffset = offset;
    data->FFlags = flags;
    data->FUSize = usize;
    return tree.Add(parent, name, std::move(data));
}

// The index key of an entry: its folder (without the trailing backslash) and name, without
// the extension, upper-cased. Built in a buffer that each call reuses.
std::string_view indexKey(std::string_view dir, std::string_view name) {
    // The returned view points into this buffer and holds only until the next call on the same
    // thread. "Graph\Obj\" with "sword.teo" gives "GRAPH\OBJ\SWORD".
    thread_local std::string key;
    if (!dir.empty() && dir.back() == '\\') dir.remove_suffix(1);
    // The dot is sought in the name alone, so dots in folder names survive.
    size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) name = name.substr(0, dot);
    key.assign(dir);
    if (!dir.empty()) key += '\\';
    key.append(name);
    for (char& c : key) c = UpperChar(c);
    return key;
}

struct TFileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

[[noreturn]] void openError(const std::string& file) {
    throw EStreamError("Cannot open file \"" + file + "\". " + std::strerror(errno));
}

// Reads the deciphered table of an archive: S bytes at T + 4, clamped to the bytes present.
std::vector<uint8_t> readTable(const std::string& pakFile) {
    std::unique_ptr<FILE, TFileCloser> f(std::fopen(pakFile.c_str(), "rb"));
    if (!f) openError(pakFile);
    std::vector<uint8_t> table;
    if (std::fseek(f.get(), 0, SEEK_END) != 0) return table;
    long fileSize = std::ftell(f.get());
    // Two 4-byte words are the least an archive can hold: the table's position and its size. A
    // failed ftell returns -1 and ends here too.
    if (fileSize < 8) return table;
    uint8_t word[4];
    auto readWord = [&](uint64_t at, uint32_t& v) {
        if (std::fseek(f.get(), long(at), SEEK_SET) != 0 || std::fread(word, 1, 4, f.get()) != 4)
            return false;
        // Assembled byte by byte as little-endian, so the result does not depend on the host's
        // byte order.
        v = uint32_t(word[0]) | uint32_t(word[1]) << 8 | uint32_t(word[2]) << 16 |
            uint32_t(word[3]) << 24;
        return true;
    };
    uint32_t t = 0, s = 0;
    // The sum is made in 64 bits because a position near the 32-bit limit would wrap: 0xFFFFFFFF +
    // 4 would become 3 and pass.
    if (!readWord(0, t) || uint64_t(t) + 4 > uint64_t(fileSize) || !readWord(t, s)) return table;
    uint64_t present = uint64_t(fileSize) - (uint64_t(t) + 4);
    // In a file of 1000 bytes with T = 900, 96 bytes follow the size word, so a stated size of 200
    // becomes 96.
    if (s > present) s = uint32_t(present);
    table.resize(s);
    // A short read shrinks the table to the bytes that really arrived.
    if (s) table.resize(std::fread(table.data(), 1, s, f.get()));
    // The two words before the table are plain; key character 0 belongs to the table's first byte.
    CipherTable(table.data(), table.size(), PakKey);
    return table;
}

} // namespace

TTreeNode* AddDirNode(const std::string& DirPath, TFolderList& FolderList, TArxTree& Tree) {
    TTreeNode* node = nullptr; // the top level
    size_t start = 0;
    while (start < DirPath.size()) {
        size_t bs = DirPath.find('\\', start);
        // The last component may lack its backslash; start then becomes size + 1 and ends the
        // loop.
        if (bs == std::string::npos) bs = DirPath.size();
        const std::string_view name(DirPath.data() + start, bs - start);
        start = bs + 1;
        if (name.empty()) continue;
        TTreeNode* parent = node;
        // For "graph\obj\", "graph" is looked up under the top level, then "obj" under the node
        // just found or made.
        node = FolderList.Find(parent, name);
        if (node) continue;
        if (ReloadFlag) // the tree's own folder of that name, when it has one
            for (TTreeNode* s : parent ? parent->Children : Tree.Roots())
                if (s->IsFolder() && SameText(s->Text, name)) {
                    node = s;
                    break;
                }
        if (!node) node = Tree.Add(parent, std::string(name));
        // Found and newly made nodes are both remembered, so later records of the same folder skip
        // the sibling search.
        FolderList.Add(parent, name, node);
    }
    return node;
}

void ReadPak(const std::string& PakFile, TFolderList& FolderList, TArxTree& Tree) {
    // A reload keeps the key of the last load, since LoadPaks sets it up afresh and this line acts
    // only when there is none.
    if (PakKey.empty()) SetupPakKey();
    std::vector<uint8_t> table = readTable(PakFile);
    if (ReloadFlag) IsReloadedArchive.Start(PakFile);
    TBinReader r(table.data(), table.size());
    try {
        // A last record of 5 bytes or less (the root's empty name and a count) adds nothing.
        while (r.Size() > 5 && r.Pos() < r.Size() - 5) {
            std::string dirName = r.CString();
            int32_t n = r.I32();
            // A refused directory's entries are still read one by one, because the next record
            // starts right after them.
            bool skip = unsafeDirName(dirName);
            TTreeNode* folder = skip ? nullptr : AddDirNode(dirName, FolderList, Tree);
            // A count of zero or less reads no entries; one that is too large runs into the
            // table's end and the catch below.
            for (int32_t i = 0; i < n; ++i) {
                std::string name = r.CString();
                // These declarations run left to right, which is the order of the fields in the
                // table. addFileNode takes the size first, so the two orders must not be confused.
                int32_t offset = r.I32(), flags = r.I32(), usize = r.I32(), size = r.I32();
                if (skip || hiddenExt(name) || unsafeFileName(name)) continue;
                TTreeNode* node = addFileNode(name, PakFile, folder, size, offset, flags, usize, Tree);
                PathIndex.Add(indexKey(dirName, name), node);
            }
        }
    } catch (const EFormatError&) {
        // A record reaching past the table's end ends the parse; what was read stays.
    }
}

bool MatchesMask(const std::string& Name, const std::string& Mask) {
    // starM is the last star met in the mask and starN the position in Name where the text after
    // that star is currently tried.
    size_t n = 0, m = 0, starM = std::string::npos, starN = 0;
    while (n < Name.size()) {
        if (m < Mask.size() && (Mask[m] == '?' || UpperChar(Mask[m]) == UpperChar(Name[n]))) {
            ++n, ++m;
        } else if (m < Mask.size() && Mask[m] == '*') {
            starM = m++, starN = n;
        } else if (starM != std::string::npos) {
            // The star swallows one more character and the rest of the mask is retried. For "aab"
            // and "*ab", the try at 0 fails on the second "a", and the try at 1 matches to the
            // end.
            m = starM + 1, n = ++starN;
        } else {
            return false;
        }
    }
    while (m < Mask.size() && Mask[m] == '*') ++m;
    // Mask characters left over mean no match: "a.pa" uses up the name while the "k" of "*.pak"
    // remains.
    return m == Mask.size();
}

std::vector<std::string> MatchArchives(const std::string& Param, std::string& Dir) {
    size_t slash = Param.rfind('/');
    Dir = slash == std::string::npos ? std::string() : Param.substr(0, slash + 1);
    std::string mask = slash == std::string::npos ? Param : Param.substr(slash + 1);
    std::vector<std::string> result;
    for (const auto& e : ListDirSorted(BaseFolder(Dir)))
        if (e.IsFile && MatchesMask(e.Name, mask)) result.push_back(Dir + e.Name);
    return result;
}

namespace {
void scanLooseFiles(const fs::path& diskDir, const std::string& subDir, TFolderList& list,
                    TArxTree& tree) {
    for (const auto& e : ListDirSorted(diskDir)) {
        // Names starting with a dot are passed over, folders with all their contents.
        if (e.Name.empty() || e.Name[0] == '.') continue;
        std::string name = DiskNameToCp1252(e.Name);
        if (unsafeFileName(name)) continue;
        if (e.IsDir) {
            // The disk path goes on with the name as it is on disk, the tree path with its
            // converted form and a backslash.
            scanLooseFiles(diskDir / e.Name, subDir + name + "\\", list, tree);
        } else if (e.IsFile && !subDir.empty()) {
            if (NodeExists(tree, subDir + name)) continue; // the archive's node stays
            // Folder nodes are made only once a file needs them, so empty disk folders do not
            // appear in the tree.
            TTreeNode* folder = AddDirNode(subDir, list, tree);
            TTreeNode* node = tree.Add(folder, name, std::make_unique<TArxNode>());
            PathIndex.Add(indexKey(subDir, name), node);
        }
    }
}
} // namespace

bool HasArchivesToLoad(const std::string& Dir, const std::vector<std::string>& Params) {
    return !Dir.empty() || Params.size() == 1;
}

void LoadPaks(const std::string& Dir, TArxTree& Tree) { LoadPaks(Dir, Tree, CommandLineParams); }

void LoadPaks(const std::string& Dir, TArxTree& Tree, const std::vector<std::string>& Params) {
    ReloadFlag = false;
    // Runs before the tree is cleared, so a bad key throws while the old tree is still whole.
    SetupPakKey();
    {
        TTreeUpdate update(Tree);
        Tree.Clear();
        PathIndex.Reset(); // what it remembers pointed into the tree just freed
        TFolderList folders;
        std::string dir = Dir;
        std::vector<std::string> archives;
        if (Params.size() == 1) {
            // A single parameter replaces the given folder with its own, even when Dir names a
            // game folder.
            archives = MatchArchives(Params[0], dir);
        } else {
            for (const auto& e : ListDirSorted(BaseFolder(dir)))
                if (e.IsFile && MatchesMask(e.Name, "*.pak")) archives.push_back(dir + e.Name);
        }
        for (const auto& pak : archives) ReadPak(pak, folders, Tree);
        // Must follow the archives, because scanLooseFiles skips a path that already has a node.
        if (Params.empty()) scanLooseFiles(BaseFolder(dir), std::string(), folders, Tree);
        Tree.SortAll(CompareTreeNodes);
    }
    PathIndex.Sort();
}

void ReloadPak(const std::string& PakFile, TArxTree& Tree, IReloadProgress* Wait) {
    // The destructor lowers the flag and ends the update even when ReadPak throws, for instance on
    // an archive that cannot be opened.
    struct TReloadScope {
        TArxTree& tree;
        explicit TReloadScope(TArxTree& t) : tree(t) {
            ReloadFlag = true;
            tree.BeginUpdate();
        }
        ~TReloadScope() {
            ReloadFlag = false;
            tree.EndUpdate();
        }
    } scope(Tree);
    // Starts empty; AddDirNode fills it from the folders already in the tree.
    TFolderList folders;
    if (Wait) {
        Wait->SetCaption("Reloading " + fs::path(PakFile).filename().string());
        Wait->ProcessMessages();
    }
    ReadPak(PakFile, folders, Tree);
    Tree.SortAll(CompareTreeNodes);
}

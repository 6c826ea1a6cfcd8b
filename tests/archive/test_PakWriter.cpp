// The pak writer: new archives, replacing and inserting entries, the backup, refused
// layouts, failures mid-write, and the reload of the written archive.
#include "tests/archive/PakTestEnv.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace {

// "NAME(count) file file NAME(count) ..." in table order.
std::string Render(const TPakLayout& L) {
    std::string s;
    for (size_t i = 0; i < L.Table.size(); i += 1 + size_t(L.Table[i].FCount)) {
        if (!s.empty()) s += ' ';
        s += L.Table[i].FPakFile + "(" + std::to_string(L.Table[i].FCount) + ")";
        for (size_t k = 1; k <= size_t(L.Table[i].FCount); ++k) s += ' ' + L.Table[i + k].FPakFile;
    }
    return s;
}

// Every file record by its path (directory name + file name), hidden ones included.
std::map<std::string, TArxNode> Records(const TPakLayout& L) {
    std::map<std::string, TArxNode> m;
    for (size_t i = 0; i < L.Table.size(); i += 1 + size_t(L.Table[i].FCount))
        for (size_t k = 1; k <= size_t(L.Table[i].FCount); ++k)
            m[L.Table[i].FPakFile + L.Table[i + k].FPakFile] = L.Table[i + k];
    return m;
}

// The stored bytes of every file record, by path.
std::map<std::string, std::string> StoredBytes(const std::string& PakFile) {
    const std::string file = FileBytes(PakFile);
    std::map<std::string, std::string> m;
    for (const auto& [path, r] : Records(ReadPakLayout(PakFile)))
        m[path] = file.substr(size_t(uint32_t(r.FOffset)), size_t(uint32_t(r.FSize)));
    return m;
}

// The data blocks fill offsets 4 to the table without gaps or overlaps.
void ExpectContiguous(const TPakLayout& L) {
    std::map<uint32_t, uint32_t> blocks; // every record, also one of a name stored twice
    for (size_t i = 0; i < L.Table.size(); i += 1 + size_t(L.Table[i].FCount))
        for (size_t k = 1; k <= size_t(L.Table[i].FCount); ++k)
            if (const TArxNode& r = L.Table[i + k]; r.FSize)
                blocks[uint32_t(r.FOffset)] = uint32_t(r.FSize);
    uint32_t cursor = 4;
    for (const auto& [offset, size] : blocks) {
        EXPECT_EQ(offset, cursor);
        cursor = offset + size;
    }
    EXPECT_EQ(cursor, L.TableOffset);
}

std::vector<std::string> FolderListing(const fs::path& Dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(Dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class PakWriterTest : public TPakTestEnv {
protected:
    std::string Plain(size_t Size, unsigned Seed) { return SampleText(Size, Seed); }
    // The archive most cases start from (the .doc entry is hidden from the tree).
    std::string WriteBase() {
        return WritePak("base.pak", {{"GRAPH\\OBJ\\a.ftl", Plain(300, 1)},
                                     {"GRAPH\\OBJ\\b.ftl", Imploded(Plain(900, 2)), 1, 900},
                                     {"GRAPH\\OBJ\\notes.doc", "hidden notes"},
                                     {"GRAPH\\TEX\\t.bmp", Plain(120, 3)},
                                     {"SCRIPT\\s.asl", Plain(40, 4)}});
    }
    void Save(const std::string& Bytes, const std::string& Pak, const std::string& Entry,
              bool Compress) {
        TMemoryStream src = StreamOf(Bytes);
        SaveToPak(src, Pak, Entry, Compress);
    }
};

TEST_F(PakWriterTest, NewArchiveGetsOneRecordPerFolder) {
    struct Case {
        const char* Entry;
        bool Compress;
        const char* Table;
    } cases[] = {
        {"A\\B\\C\\deep.txt", true, "A\\(0) A\\B\\(0) A\\B\\C\\(1) deep.txt"},
        {"Script\\x.asl", false, "Script\\(1) x.asl"},
        {"top.txt", true, "(1) top.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Entry);
        const std::string pak = Game() + "new.pak", content = Plain(5000, 8);
        fs::remove(pak);
        Save(content, pak, c.Entry, c.Compress);
        TPakLayout l = ReadPakLayout(pak);
        EXPECT_EQ(Render(l), c.Table);
        const TArxNode& r = l.Table.back();
        EXPECT_EQ(r.FOffset, 4);
        EXPECT_EQ(r.FFlags, c.Compress ? 1 : 0);
        EXPECT_EQ(r.FUSize, c.Compress ? int32_t(content.size()) : 0);
        EXPECT_EQ(uint32_t(4 + r.FSize), l.TableOffset);
        if (c.Compress) {
            EXPECT_LT(r.FSize, int32_t(content.size()));
        }
        EXPECT_EQ(Contents(pak), (std::map<std::string, std::string>{{c.Entry, content}}));
        EXPECT_FALSE(fs::exists(PakBackupName(pak)));
    }
}

TEST_F(PakWriterTest, ReplacesOrInsertsAndKeepsEveryOtherEntry) {
    struct Case {
        const char* Entry;
        size_t Size;
        bool Compress;
        const char* Table;  // after the write; none: unchanged (the entry is replaced)
        const char* Before; // the old record whose offset the new bytes take; "" for the table's
    } cases[] = {
        // Replacing in place, larger and smaller, stored and imploded; names match in any case.
        {"GRAPH\\OBJ\\a.ftl", 3000, false, nullptr, "GRAPH\\OBJ\\a.ftl"},
        {"GRAPH\\OBJ\\a.ftl", 10, false, nullptr, "GRAPH\\OBJ\\a.ftl"},
        {"graph\\obj\\B.FTL", 20000, true, nullptr, "GRAPH\\OBJ\\b.ftl"},
        {"SCRIPT\\s.asl", 0, false, nullptr, "SCRIPT\\s.asl"},
        {"GRAPH\\OBJ\\b.ftl", 1, true, nullptr, "GRAPH\\OBJ\\b.ftl"},
        // Into an existing folder: first among its files, before its first file's bytes.
        {"GRAPH\\TEX\\new.bmp", 700, true,
         "GRAPH\\OBJ\\(3) a.ftl b.ftl notes.doc GRAPH\\TEX\\(2) new.bmp t.bmp SCRIPT\\(1) s.asl",
         "GRAPH\\TEX\\t.bmp"},
        // New folders under an existing one: after that folder's files.
        {"GRAPH\\OBJ\\DEEP\\ER\\x.ftl", 700, true,
         "GRAPH\\OBJ\\(3) a.ftl b.ftl notes.doc GRAPH\\OBJ\\DEEP\\(0) GRAPH\\OBJ\\DEEP\\ER\\(1) "
         "x.ftl "
         "GRAPH\\TEX\\(1) t.bmp SCRIPT\\(1) s.asl",
         "GRAPH\\OBJ\\a.ftl"},
        // No folder of the path exists: appended, bytes after all blocks.
        {"NEW\\DIR\\n.txt", 700, false,
         "GRAPH\\OBJ\\(3) a.ftl b.ftl notes.doc GRAPH\\TEX\\(1) t.bmp SCRIPT\\(1) s.asl NEW\\(0) "
         "NEW\\DIR\\(1) n.txt",
         ""},
        {"top.txt", 50, true,
         "GRAPH\\OBJ\\(3) a.ftl b.ftl notes.doc GRAPH\\TEX\\(1) t.bmp SCRIPT\\(1) s.asl (1) "
         "top.txt",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Entry) + " " + std::to_string(c.Size));
        const std::string pak = WriteBase();
        const std::string original = FileBytes(pak);
        const TPakLayout before = ReadPakLayout(pak);
        const auto oldRecords = Records(before);
        const auto oldStored = StoredBytes(pak);
        const auto oldContents = Contents(pak);
        const std::string content = Plain(c.Size, 11);

        Save(content, pak, c.Entry, c.Compress);

        const TPakLayout after = ReadPakLayout(pak);
        EXPECT_EQ(Render(after), c.Table ? c.Table : Render(before));
        ExpectContiguous(after);
        EXPECT_EQ(FileBytes(PakBackupName(pak)), original);

        // The written record and where its bytes went.
        const bool replaced = !c.Table;
        const std::string key = replaced ? c.Before : c.Entry;
        const auto newRecords = Records(after);
        ASSERT_TRUE(newRecords.count(key));
        const TArxNode& w = newRecords.at(key);
        const uint32_t insertAt =
            *c.Before ? uint32_t(oldRecords.at(c.Before).FOffset) : before.TableOffset;
        EXPECT_EQ(uint32_t(w.FOffset), insertAt);
        EXPECT_EQ(w.FFlags, c.Compress ? 1 : 0);
        EXPECT_EQ(w.FUSize, c.Compress ? int32_t(c.Size) : 0);

        // Every other record moved by the size difference when its bytes lay after, and
        // holds the same bytes.
        const int64_t delta = int64_t(w.FSize) - (replaced ? oldRecords.at(key).FSize : 0);
        const auto newStored = StoredBytes(pak);
        for (const auto& [path, r] : oldRecords) {
            if (path == key) continue;
            SCOPED_TRACE(path);
            ASSERT_TRUE(newRecords.count(path));
            int64_t shift = uint32_t(r.FOffset) >= insertAt ? delta : 0;
            EXPECT_EQ(int64_t(newRecords.at(path).FOffset), int64_t(r.FOffset) + shift);
            EXPECT_EQ(newStored.at(path), oldStored.at(path));
        }
        auto expected = oldContents;
        expected[key] = content; // the tree shows the name as the archive stores it
        EXPECT_EQ(Contents(pak), expected);
    }
}

// Archives other than the base one: folders stored in lower case (as the game's are), a
// folder inside another one, a name stored twice in one folder.
TEST_F(PakWriterTest, FindsFoldersWithoutCaseTheDeepestParentAndTheLastDuplicate) {
    struct Case {
        std::vector<TPakFixtureEntry> Entries;
        const char* Entry;
        const char* Table;                // after the write
        std::vector<int32_t> Sizes;       // stored sizes of the records, in table order
    } cases[] = {
        {{{"graph\\obj\\a.ftl", "aaa"}},
         "GRAPH\\OBJ\\new.ftl",
         "graph\\obj\\(2) new.ftl a.ftl",
         {7, 3}},
        {{{"A\\a.txt", "aaa"}, {"A\\B\\b.txt", "bb"}},
         "A\\B\\C\\c.txt",
         "A\\(1) a.txt A\\B\\(1) b.txt A\\B\\C\\(1) c.txt",
         {3, 2, 7}},
        {{{"D\\x.txt", "first"}, {"D\\x.txt", "second!"}, {"D\\y.txt", "y"}},
         "d\\X.TXT",
         "D\\(3) x.txt x.txt y.txt",
         {5, 7, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Entry);
        const std::string pak = WritePak("other.pak", c.Entries);
        Save("written", pak, c.Entry, false);
        const TPakLayout l = ReadPakLayout(pak);
        EXPECT_EQ(Render(l), c.Table);
        std::vector<int32_t> sizes;
        for (size_t i = 0; i < l.Table.size(); i += 1 + size_t(l.Table[i].FCount))
            for (size_t k = 1; k <= size_t(l.Table[i].FCount); ++k)
                sizes.push_back(l.Table[i + k].FSize);
        EXPECT_EQ(sizes, c.Sizes);
        ExpectContiguous(l);
    }
}

TEST_F(PakWriterTest, SecondWriteOfATopLevelEntryReplacesIt) {
    const std::string pak = WriteBase();
    Save("first", pak, "top.txt", false);
    Save("second, longer", pak, "top.txt", false);
    EXPECT_EQ(Render(ReadPakLayout(pak)),
              "GRAPH\\OBJ\\(3) a.ftl b.ftl notes.doc GRAPH\\TEX\\(1) t.bmp SCRIPT\\(1) s.asl "
              "(1) top.txt");
    Load(pak);
    EXPECT_EQ(Read("top.txt"), "second, longer");
}

TEST_F(PakWriterTest, ReadOnlyBackupAndArchiveAreReplaced) {
    const std::string pak = WriteBase();
    const std::string backup = PakBackupName(pak);
    EXPECT_EQ(fs::path(backup).filename(), "base.~pak");
    Temp.Write("game/base.~pak", "an older backup");
    fs::permissions(backup, fs::perms::owner_read | fs::perms::group_read);
    fs::permissions(pak, fs::perms::owner_read | fs::perms::group_read);
    const std::string original = FileBytes(pak);
    Save("new", pak, "SCRIPT\\s.asl", true);
    EXPECT_EQ(FileBytes(backup), original);
    Load(pak);
    EXPECT_EQ(Read("SCRIPT\\s.asl"), "new");
    EXPECT_EQ(FolderListing(Temp.Path() / "game"),
              (std::vector<std::string>{"base.pak", "base.~pak"}));
    // A backup that is a second link to the archive, as an interrupted write leaves it.
    fs::remove(backup);
    fs::create_hard_link(pak, backup);
    const std::string current = FileBytes(pak);
    Save("newer", pak, "SCRIPT\\s.asl", true);
    EXPECT_EQ(FileBytes(backup), current);
    Load(pak);
    EXPECT_EQ(Read("SCRIPT\\s.asl"), "newer");
}

TEST_F(PakWriterTest, RefusesWhatItCannotRewriteAndChangesNothing) {
    auto overlapping = [] {
        TPakBuilder b;
        int32_t at = b.AddData("0123456789");
        b.Dir("D\\", 2);
        b.File("a", at, 0, 0, 6);
        b.File("b", at + 4, 0, 0, 6);
        return b.Build(TestKey());
    };
    auto outside = [] {
        TPakBuilder b;
        int32_t at = b.AddData("0123456789");
        b.Dir("D\\", 1);
        b.File("a", at, 0, 0, 100);
        return b.Build(TestKey());
    };
    auto cut = [] {
        TPakBuilder b;
        int32_t at = b.AddData("0123456789");
        b.Dir("D\\", 2);
        b.File("a", at, 0, 0, 5);
        b.File("bbbbbbbb", at + 5, 0, 0, 5);
        std::string whole = b.Build(TestKey());
        return b.Build(TestKey(), int64_t(whole.size() - 18 - 4)) + "padding-after-the-table";
    };
    auto negative = [] {
        TPakBuilder b;
        b.AddData("0123456789");
        b.Dir("D\\", -1);
        b.Dir("E\\", 0);
        return b.Build(TestKey());
    };
    const struct Case {
        const char* Name;
        std::string Bytes;
    } cases[] = {
        {"overlapping blocks", overlapping()},
        {"block past the data", outside()},
        {"table cut inside a record", cut()},
        {"negative count", negative()},
        {"table offset past the end", std::string("\xF0\x00\x00\x00"
                                                  "abcdefgh",
                                                  12)},
        {"table size past the end", std::string("\x04\x00\x00\x00\xFF\xFF\x00\x00", 8)},
        {"shorter than a header", "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto pak = Temp.Write("game/bad.pak", c.Bytes);
        EXPECT_THROW(Save("new bytes", pak.string(), "D\\c", false), EFormatError);
        EXPECT_EQ(FileBytes(pak), c.Bytes);
        EXPECT_EQ(FolderListing(Temp.Path() / "game"), std::vector<std::string>{"bad.pak"});
    }
    // A backup that would be the archive itself.
    const auto self = Temp.Write("game/bad.~pak", BuildPak({{"D\\a", "a"}}, TestKey()));
    const std::string selfBytes = FileBytes(self);
    EXPECT_THROW(Save("x", self.string(), "D\\a", false), EStreamError);
    EXPECT_EQ(FileBytes(self), selfBytes);
    // Entry paths that no reader would show.
    for (const char* entry : {"A\\\\b", "..\\b", "A\\", "", "A\\b:c", "A/b\\c"}) {
        SCOPED_TRACE(entry);
        EXPECT_THROW(Save("x", Game() + "fresh.pak", entry, false), EFormatError);
        EXPECT_FALSE(fs::exists(Game() + "fresh.pak"));
    }
}

TEST_F(PakWriterTest, FailureMidWriteLeavesArchiveAndBackupWhole) {
    const std::string pak = WriteBase();
    Temp.Write("game/base.~pak", "an older backup");
    const std::string original = FileBytes(pak);
    const auto before = Contents(pak);
    const int64_t written = int64_t(original.size()); // about the new archive's size
    for (int64_t limit :
         {int64_t(0), int64_t(3), int64_t(4), int64_t(100), written / 2, written - 1}) {
        SCOPED_TRACE(limit);
        PakWriterFailAfter = limit;
        EXPECT_THROW(Save(Plain(300, 12), pak, "GRAPH\\OBJ\\a.ftl", false), EStreamError);
        PakWriterFailAfter = -1;
        EXPECT_EQ(FileBytes(pak), original);
        EXPECT_EQ(FileBytes(Game() + "base.~pak"), "an older backup");
        EXPECT_EQ(FolderListing(Temp.Path() / "game"),
                  (std::vector<std::string>{"base.pak", "base.~pak"}));
        EXPECT_EQ(Contents(pak), before);
    }
    // A new archive that fails is not left behind either.
    PakWriterFailAfter = 10;
    EXPECT_THROW(Save(Plain(300, 12), Game() + "other.pak", "X\\y", false), EStreamError);
    PakWriterFailAfter = -1;
    EXPECT_FALSE(fs::exists(Game() + "other.pak"));
}

// The backup step failing, when the new backup is made or when it takes the old one's
// name: the archive and the old backup stay whole, and nothing else is left.
TEST_F(PakWriterTest, FailedBackupLeavesArchiveAndOldBackupWhole) {
    const std::string pak = WriteBase();
    Temp.Write("game/base.~pak", "an older backup");
    const std::string original = FileBytes(pak);
    for (int step : {1, 2}) {
        SCOPED_TRACE(step);
        PakWriterFailBackup = step;
        EXPECT_THROW(Save("new", pak, "SCRIPT\\s.asl", true), EStreamError);
        PakWriterFailBackup = 0;
        EXPECT_EQ(FileBytes(pak), original);
        EXPECT_EQ(FileBytes(Game() + "base.~pak"), "an older backup");
        EXPECT_EQ(FolderListing(Temp.Path() / "game"),
                  (std::vector<std::string>{"base.pak", "base.~pak"}));
    }
    Save("new", pak, "SCRIPT\\s.asl", true);
    EXPECT_EQ(FileBytes(Game() + "base.~pak"), original);
    EXPECT_EQ(FolderListing(Temp.Path() / "game"),
              (std::vector<std::string>{"base.pak", "base.~pak"}));
}

TEST_F(PakWriterTest, EmptyFileRecordsAreNeverTakenForFolders) {
    // An empty file "GRAPH" would look like an enclosing folder of GRAPH\OBJ\ to a walk that
    // takes every record of size 0 for a directory record; an empty "X\" like the folder X\.
    TPakBuilder b;
    int32_t y = b.AddData("yyyy");
    b.Dir("X\\", 3);
    b.File("GRAPH", y, 0, 0, 0);
    b.File("X\\", y, 0, 0, 0);
    b.File("y", y, 0, 0, 4);
    const std::string pak = Temp.Write("game/z.pak", b.Build(TestKey())).string();
    Save("one", pak, "GRAPH\\OBJ\\n.txt", false);
    Save("two", pak, "X\\m.txt", false);
    EXPECT_EQ(Render(ReadPakLayout(pak)),
              "X\\(4) m.txt GRAPH X\\ y GRAPH\\(0) GRAPH\\OBJ\\(1) n.txt");
    Load(pak);
    EXPECT_EQ(Read("GRAPH\\OBJ\\n.txt"), "one");
    EXPECT_EQ(Read("X\\m.txt"), "two");
    EXPECT_EQ(Read("X\\y"), "yyyy");
    EXPECT_EQ(Read("X\\GRAPH"), "");
}

TEST_F(PakWriterTest, SharedBlocksAndGapsAreRewrittenSoundly) {
    // Two records sharing one block, and a gap of unused bytes between blocks.
    TPakBuilder b;
    int32_t shared = b.AddData("shared");
    b.AddData("-gap-");
    int32_t last = b.AddData("last");
    b.Dir("D\\", 3);
    b.File("one", shared, 0, 0, 6);
    b.File("two", shared, 0, 0, 6);
    b.File("last", last, 0, 0, 4);
    const std::string pak = Temp.Write("game/s.pak", b.Build(TestKey())).string();
    Save("first!", pak, "D\\new", false);       // before the shared block: both records follow it
    Save("one replaced", pak, "D\\one", false); // the other keeps the shared bytes
    ExpectContiguous(ReadPakLayout(pak));
    EXPECT_EQ(Contents(pak), (std::map<std::string, std::string>{{"D\\new", "first!"},
                                                                 {"D\\one", "one replaced"},
                                                                 {"D\\two", "shared"},
                                                                 {"D\\last", "last"}}));
}

TEST_F(PakWriterTest, ReloadPointsTheWrittenEntryToTheWrittenArchive) {
    WritePak("a.pak", {{"SCRIPT\\x.asl", "x from a"}, {"SCRIPT\\y.asl", "y from a"}});
    const std::string b = WritePak("b.pak", {{"SCRIPT\\x.asl", "x from b"},
                                             {"SCRIPT\\z.asl", Imploded("z from b"), 1, 8},
                                             {"TOP\\w.txt", "w from b"}});
    PathIndex.Reset();
    LoadPaks(Game(), Tree, {});
    TTreeNode* y = Node("SCRIPT\\y.asl");
    const std::string edited = Plain(6000, 13);
    Save(edited, b, "SCRIPT\\x.asl", true);
    Save("new in b", b, "NEWDIR\\v.txt", true);
    ReloadPak(b, Tree, nullptr);
    // Of the two x.asl nodes, the one of b.pak now reads the edited script.
    const auto& scripts = Node("SCRIPT")->Children;
    int fromB = 0;
    for (const auto& n : scripts) {
        if (n->Text != "x.asl") continue;
        TMemoryStream s;
        LoadNodeData(s, n);
        if (n->Data->FPakFile == b) {
            ++fromB;
            EXPECT_EQ(StrOf(s), edited);
        } else {
            EXPECT_EQ(StrOf(s), "x from a");
        }
    }
    EXPECT_EQ(fromB, 1);
    EXPECT_EQ(Node("SCRIPT\\y.asl"), y);
    EXPECT_EQ(Read("SCRIPT\\y.asl"), "y from a");
    EXPECT_EQ(Read("SCRIPT\\z.asl"), "z from b");
    EXPECT_EQ(Read("TOP\\w.txt"), "w from b");
    EXPECT_EQ(Read("NEWDIR\\v.txt"), "new in b");
}

} // namespace

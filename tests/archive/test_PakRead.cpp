// Entry reading: loose copies first, imploded or stored bytes, hostile table values, and
// saving an entry to disk.
#include "tests/archive/PakTestEnv.h"

namespace fs = std::filesystem;

namespace {

class PakReadTest : public TPakTestEnv {};

// The codec's known answer: "AIAIAIAIAIAIA" in binary mode with a 1024-byte dictionary.
const std::string KnownImploded("\x00\x04\x82\x24\x25\x8F\x80\x7F", 8);
const std::string KnownPlain = "AIAIAIAIAIAIA";

// Each pass loads the archive first and writes the loose copy afterwards, so the copy has to be
// found at read time. Once it is deleted the archived bytes must come back without another Load.
TEST_F(PakReadTest, LooseCopyWinsWhateverItsCase) {
    const std::string entry = "GRAPH\\Obj3D\\Tex.txt";
    // The lengths differ on purpose: 36 bytes here against 5 for "loose". Taking the size from the
    // archive table and the bytes from the disk, or the reverse, would show up in the comparison.
    const std::string archived = "archived bytes, longer than the copy";
    struct Case {
        const char* DiskPath; // below the game folder
        bool NoGameFolder;    // ArxDir empty, the game folder is the current folder
        std::string Read;
    } cases[] = {
        {"GRAPH/Obj3D/Tex.txt", false, "loose"},
        {"graph/OBJ3D/tex.TXT", false, "loose"},
        // Without a game folder no file outside the archives is a user file.
        {"Graph/obj3d/TEX.txt", true, archived},
    };
    std::string pak = WritePak("data.pak", {{entry, archived}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.DiskPath);
        Load(pak);
        auto loose = Temp.Write(std::string("game/") + c.DiskPath, "loose");
        fs::path cwd = fs::current_path();
        if (c.NoGameFolder) {
            // With the current folder moved to the game folder, the entry path taken as a relative
            // path could reach the loose file. The archived text is still expected, so an empty
            // ArxDir has to switch the lookup off.
            ArxDir.clear();
            fs::current_path(Temp.Path() / "game");
        }
        EXPECT_EQ(Read(entry), c.Read);
        TMemoryStream raw;
        LoadNodeDataRaw(raw, Node(entry));
        EXPECT_EQ(StrOf(raw), c.Read);
        // The current folder and ArxDir are put back before the clean-up, because both are
        // process-wide and the next pass relies on them.
        fs::current_path(cwd);
        ArxDir = Game();
        // Removes the whole top folder, for example "GRAPH", not just the file. Otherwise the next
        // spelling, "graph", would land in the old folder on a disk that ignores case.
        fs::remove_all(Temp.Path() / "game" / fs::path(c.DiskPath).begin()->string());
        EXPECT_EQ(Read(entry), "archived bytes, longer than the copy");
    }
}

TEST_F(PakReadTest, LooseFileWithoutArchiveEntryIsRead) {
    Temp.Write("game/sfx/Extra.wav", "RIFF....");
    // The index is reset after the file is written and before the tree is built. No archive is
    // written in this test, so the node can come only from the disk.
    PathIndex.Reset();
    LoadPaks(Game(), Tree, {});
    EXPECT_EQ(Read("sfx\\Extra.wav"), "RIFF....");
}

// A file that no archive holds, gone from the disk since the tree was read: the error
// names its entry, whichever way it is read.
TEST_F(PakReadTest, VanishedLooseFileIsNamedByItsEntryPath) {
    const fs::path file = Temp.Write("game/sfx/Extra.wav", "RIFF....");
    PathIndex.Reset();
    LoadPaks(Game(), Tree, {});
    // The node is fetched while the file still exists and stays in the tree after the removal,
    // because nothing reloads it.
    TTreeNode* n = Node("sfx\\Extra.wav");
    ASSERT_NE(n, nullptr);
    fs::remove(file);
    for (const bool raw : {false, true}) {
        TMemoryStream s;
        try {
            raw ? LoadNodeDataRaw(s, n) : LoadNodeData(s, n);
            ADD_FAILURE() << "read a file that is gone";
        } catch (const EStreamError& e) {
            // The whole message is compared, so it has to show the entry path with its backslash,
            // not the path of the file in the temporary folder.
            EXPECT_EQ(std::string(e.what()),
                      "Cannot open file \"sfx\\Extra.wav\". No such file or directory")
                << raw;
        }
    }
}

TEST_F(PakReadTest, StoredBytesAreReturnedUnchangedWhateverTheFlags) {
    // None of these start with 0 then 4, 5 or 6, so none is exploded.
    const std::string cases[] = {
        std::string(),
        std::string("\x00", 1),
        std::string("\x05", 1),
        std::string("\x00\x07rest", 6),
        std::string("\x00\x03rest", 6),
        std::string("\x01\x06", 2) + "ASCII-mode data counts as stored",
        "plain text",
    };
    // Every entry is recorded with 1 and a size of 100, though none of the cases is 100 bytes
    // long. The stored bytes alone have to decide whether anything is exploded.
    std::vector<TPakFixtureEntry> entries;
    for (size_t i = 0; i < std::size(cases); ++i)
        entries.push_back({"D\\e" + std::to_string(i), cases[i], 1, 100});
    Load(WritePak("stored.pak", entries));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // The stream starts with other text to show that loading replaces the content instead of
        // appending to it. For the empty case the result must have length 0, with none of the old
        // text left.
        TMemoryStream dest = StreamOf("previous content of the stream");
        LoadNodeData(dest, Node("D\\e" + std::to_string(i)));
        EXPECT_EQ(StrOf(dest), cases[i]);
        EXPECT_EQ(dest.Position(), 0);
        TMemoryStream raw;
        LoadNodeDataRaw(raw, Node("D\\e" + std::to_string(i)));
        EXPECT_EQ(StrOf(raw), cases[i]);
    }
}

TEST_F(PakReadTest, ImplodedEntryIsExplodedAndRawIsAsStored) {
    const std::string plain = SampleText(50000);
    const std::string packed = Imploded(plain);
    ASSERT_LT(packed.size(), plain.size());
    // known.txt checks the decoder against fixed bytes that don't depend on the Imploded helper;
    // 13 is the length of KnownPlain. text.txt then covers a longer round trip.
    Load(WritePak("imp.pak", {{"A\\known.txt", KnownImploded, 1, 13},
                              {"A\\text.txt", packed, 1, int32_t(plain.size())}}));
    EXPECT_EQ(Read("A\\known.txt"), KnownPlain);
    EXPECT_EQ(Read("A\\text.txt"), plain);
    TMemoryStream raw;
    LoadNodeDataRaw(raw, Node("A\\text.txt"));
    EXPECT_EQ(StrOf(raw), packed);
    EXPECT_EQ(raw.Position(), 0);
}

TEST_F(PakReadTest, ImplodedLooseFileIsExploded) {
    const std::string plain = SampleText(3000, 7);
    Load(WritePak("imp.pak", {{"S\\a.asl", "archived", 0, 0}}));
    // The archive entry is plain text recorded with 0 and 0, so the table gives no hint of
    // packing. The explosion has to follow from the bytes of the loose file itself.
    Temp.Write("game/s/A.ASL", Imploded(plain));
    EXPECT_EQ(Read("S\\a.asl"), plain);
}

// All entries share the same packed bytes and differ only in the recorded size. With n at 20000, a
// record of 21000 gives a result of 21000 bytes, while 10000, 0, -5 and 0x7FFFFFFF all give 20000.
TEST_F(PakReadTest, RecordedUncompressedSizeSizesTheOutputWhenPlausible) {
    const std::string plain = SampleText(20000, 3);
    const std::string packed = Imploded(plain);
    const int32_t n = int32_t(plain.size());
    struct Case {
        int32_t USize;
        int64_t Size; // of the result
    } cases[] = {
        {n, n},
        {0, n},               // unknown: the output alone
        {-5, n},              // unknown too
        {n + 1000, n + 1000}, // the output is shorter: Dest stays at the recorded size
        {n / 2, n},           // the output is longer: Dest grows
        {0x7FFFFFFF, n},      // more than the stored bytes can decode to: not believed
    };
    std::vector<TPakFixtureEntry> entries;
    for (size_t i = 0; i < std::size(cases); ++i)
        entries.push_back({"U\\e" + std::to_string(i), packed, 1, cases[i].USize});
    Load(WritePak("usize.pak", entries));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].USize);
        TMemoryStream dest;
        LoadNodeData(dest, Node("U\\e" + std::to_string(i)));
        EXPECT_EQ(dest.Size(), cases[i].Size);
        // Leaves room for a buffer that grows in steps, yet catches one sized from the 0x7FFFFFFF
        // record: with n at 20000 the limit is 84096 bytes.
        EXPECT_LT(dest.Bytes().capacity(), size_t(4) * size_t(n) + 4096);
        // Only the first n bytes are compared, because the n + 1000 case has 1000 more bytes
        // behind the decoded text.
        EXPECT_EQ(StrOf(dest).substr(0, plain.size()), plain);
        EXPECT_EQ(dest.Position(), 0);
    }
}

TEST_F(PakReadTest, BoundOfExplodedSizeHoldsForTheDensestData) {
    const std::string zeros(1 << 20, '\0');
    const std::string packed = Imploded(zeros);
    // The bound is computed from the packed size alone. If it were too low, honest recorded sizes
    // would be disbelieved; if far too high, absurd ones would be accepted. Here it must lie from
    // 1048576 up to, but not including, 1310720.
    const uint64_t bound = MaxExplodedSize(packed.size());
    EXPECT_GE(bound, zeros.size());
    EXPECT_LT(bound, zeros.size() + zeros.size() / 4); // and not far above it
    TMemoryStream src = StreamOf(packed), dst;
    Explode(src, dst);
    EXPECT_EQ(StrOf(dst), zeros);
}

TEST_F(PakReadTest, HostileOffsetsAndSizesRaiseBeforeAllocating) {
    struct Case {
        const char* Name;
        int32_t Offset, Size, USize;
    };
    TPakBuilder b;
    // The archive holds just these 10 bytes of data, so at + 5 is a valid start and only the size
    // of past.bin runs over the end.
    int32_t at = b.AddData("0123456789");
    const Case cases[] = {
        {"past.bin", at + 5, 100000, 0},          // the archive is shorter than offset + size
        {"huge.bin", at, 0x7FFFFFFF, 0x7FFFFFFF}, // 2 GB
        {"neg.bin", at, -1, 0},                   // 4 GB as an unsigned size
        {"negoff.bin", -16, 4, 0},
        {"far.bin", 0x7FFFFFF0, 4, 0},
    };
    // The folder record states how many files follow, so the count is taken from the same table
    // that the loop below writes out.
    b.Dir("H\\", int32_t(std::size(cases)));
    for (const auto& c : cases) b.File(c.Name, c.Offset, 1, c.USize, c.Size);
    Load(Temp.Write("game/hostile.pak", b.Build(TestKey())).string());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        for (bool raw : {false, true}) {
            TMemoryStream dest;
            try {
                raw ? LoadNodeDataRaw(dest, Node(std::string("H\\") + c.Name))
                    : LoadNodeData(dest, Node(std::string("H\\") + c.Name));
                ADD_FAILURE() << "no error";
            } catch (const EStreamError& e) {
                EXPECT_STREQ(e.what(), "Stream read error");
            }
            // The 1 MiB limit shows whether a buffer was made from the claimed size in huge.bin or
            // neg.bin, which would take 2 GB or 4 GB.
            EXPECT_LT(dest.Bytes().capacity(), size_t(1) << 20);
        }
    }
}

TEST_F(PakReadTest, MissingArchiveRaisesOpenError) {
    std::string pak = WritePak("gone.pak", {{"X\\y.txt", "y"}});
    Load(pak);
    fs::remove(pak);
    TMemoryStream dest;
    try {
        LoadNodeData(dest, Node("X\\y.txt"));
        ADD_FAILURE() << "no error";
    } catch (const EStreamError& e) {
        // rfind with position 0 is a starts-with test. The system's reason after the path is left
        // out of the comparison and printed on failure. Here the error names the archive, since
        // the missing file is the archive itself.
        EXPECT_EQ(std::string(e.what()).rfind("Cannot open file \"" + pak + "\"", 0), 0u)
            << e.what();
    }
}

TEST_F(PakReadTest, FolderOrNoNodeLeavesDestUnchanged) {
    Load(WritePak("f.pak", {{"DIR\\SUB\\x.txt", "x"}}));
    // The cast gives both list elements the same type; a bare nullptr would keep the loop's list
    // type from being deduced.
    for (TTreeNode* n : {Node("DIR\\SUB"), static_cast<TTreeNode*>(nullptr)}) {
        TMemoryStream dest = StreamOf("keep");
        // Position 2 is neither the start nor the end of "keep", so a rewind or a seek to the end
        // would be noticed.
        dest.SetPosition(2);
        LoadNodeData(dest, n);
        LoadNodeDataRaw(dest, n);
        EXPECT_EQ(StrOf(dest), "keep");
        EXPECT_EQ(dest.Position(), 2);
    }
}

// The extension .llf, in any case, selects the raw bytes. The entry named just "llf" has no dot
// and is therefore exploded, as is fast.fts.
TEST_F(PakReadTest, SaveNodeToFileKeepsLevelDataStoredAndExplodesTheRest) {
    const std::string plain = SampleText(4000, 5);
    const std::string packed = Imploded(plain);
    struct Case {
        const char* Entry;
        bool Raw;
    } cases[] = {
        {"LEVELS\\level1\\fast.llf", true},  {"LEVELS\\level1\\FAST2.LLF", true},
        {"LEVELS\\level1\\fast3.Llf", true}, {"LEVELS\\level1\\fast.fts", false},
        {"LEVELS\\level1\\llf", false},
    };
    std::vector<TPakFixtureEntry> entries;
    for (const auto& c : cases) entries.push_back({c.Entry, packed, 1, int32_t(plain.size())});
    Load(WritePak("lvl.pak", entries));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Entry);
        // Nothing in the test creates these nested folders, so the first save has to make them.
        // Later passes write to the same path and must replace the earlier result completely.
        fs::path out = Temp.Path() / "out" / "deep" / "er" / "file.bin";
        SaveNodeToFile(out.string(), Node(c.Entry));
        EXPECT_EQ(FileBytes(out), c.Raw ? packed : plain);
    }
    // A folder node writes an empty file, replacing what was there.
    fs::path out = Temp.Write("out/folder.bin", "old");
    SaveNodeToFile(out.string(), Node("LEVELS\\level1"));
    EXPECT_TRUE(fs::exists(out));
    EXPECT_EQ(fs::file_size(out), 0u);
}

TEST_F(PakReadTest, SaveNodeToFileRaisesWhenTheFolderCannotBeMade) {
    Load(WritePak("x.pak", {{"A\\b.txt", "b"}}));
    // A regular file takes the place of the parent folder, so the folder can't be created.
    Temp.Write("blocker", "a file where a folder should be");
    EXPECT_THROW(SaveNodeToFile((Temp.Path() / "blocker" / "b.txt").string(), Node("A\\b.txt")),
                 std::runtime_error);
    EXPECT_THROW(SaveNodeToFile("no-folder-part.txt", Node("A\\b.txt")), std::runtime_error);
}

TEST_F(PakReadTest, ExplodeOfDamagedDataEndsQuietly) {
    const std::string packed = Imploded(SampleText(10000, 9));
    // A cut of 2 leaves only the two leading bytes and 3 adds a single byte of data. The other two
    // stop halfway through and one byte before the end.
    for (size_t cut : {size_t(2), size_t(3), packed.size() / 2, packed.size() - 1}) {
        SCOPED_TRACE(cut);
        TMemoryStream src = StreamOf(packed.substr(0, cut)), dst;
        EXPECT_NO_THROW(Explode(src, dst));
        EXPECT_LE(uint64_t(dst.Size()), MaxExplodedSize(cut));
        // The codec is free again afterwards.
        TMemoryStream src2 = StreamOf(KnownImploded), dst2;
        Explode(src2, dst2);
        EXPECT_EQ(StrOf(dst2), KnownPlain);
    }
}

} // namespace

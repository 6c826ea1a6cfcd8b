/*
 * Runs the archive loader, the reloader, the path lookup, the table cipher and the game folder
 * search against temporary folders whose paks are built on the spot. The fixture writes the test
 * key to a settings file and points VORKUL_CONFIG at it, so a loading deciphers what the builder
 * enciphered. PathIndex, PakKey, the environment and the current folder belong to the whole
 * process, so tests have to put them back. A test writes archives, loads them and then looks nodes
 * up, by full path with Node or without regard to case and extension with FindNode. Node pointers
 * die with the next loading but survive a reload.
 */
#include "archive/u_Pak.h"

#include "archive/u_PakRead.h"
#include "archive/u_PakWriter.h"
#include "archive/u_Stream.h"
#include "platform/Settings.h"
#include "tests/support/PakFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <unistd.h>

namespace {

// A game folder with its own settings file (test key) for each test.
class PakLoadTest : public ::testing::Test {
protected:
    // The index and the key may still be filled by an earlier test, so both are emptied before the
    // settings name the test key. ARX.EXE lies at the top of the game folder, where loose files
    // are not listed, so it appears in no expected path.
    void SetUp() override {
        PathIndex.Reset();
        PakKey.clear();
        game.Write("ARX.EXE", "");
        UseKey(TestPakKey);
    }
    // gtest calls this before it destroys the fixture, so the index is emptied while the tree's
    // nodes still exist and the variable stops naming a folder that is about to go.
    void TearDown() override {
        unsetenv("VORKUL_CONFIG");
        PathIndex.Reset();
        PakKey.clear();
    }
    // Takes effect at the next loading, because LoadPaks reads the settings again each time;
    // KeySetting changes keys between loadings this way.
    void UseKey(const std::string& key) {
        conf.Write("vorkul.ini", "[Pak]\nKey=" + key + "\n");
        setenv("VORKUL_CONFIG", (conf.Path() / "vorkul.ini").c_str(), 1);
    }
    // The table is enciphered with TestPakKey whatever UseKey wrote last, which lets a test load
    // an archive under a different key.
    void WritePak(const std::string& name, const std::vector<TPakFixtureEntry>& entries) {
        game.Write(name, BuildPak(entries, TestPakKey));
    }
    // Dir() ends in a slash, so the result is the same string that a loading of the game folder
    // stores in FPakFile.
    std::string Pak(const std::string& name) const { return game.Dir() + name; }
    // Tells x.bmp from x.jpg, which FindNode does not. It gives one node, or null; where two
    // archives hold the same path, the tests walk the folder's Children instead.
    TTreeNode* Node(const std::string& path) { return FindNodeExact(tree, path); }

    TTempDir game, conf;
    TArxTree tree;
};

TEST_F(PakLoadTest, ArchivesAndLooseFilesMakeOneSortedTree) {
    // The .doc and .OLD entries are dropped whatever the case of the extension, while .docx stays:
    // the filter compares whole extensions, not their first letters.
    WritePak("data.pak", {{"GRAPH\\OBJ3D\\box.ftl", "FTL"},
                          {"GRAPH\\OBJ3D\\readme.doc", "no"},
                          {"GRAPH\\OBJ3D\\OLDONE.OLD", "no"},
                          {"GRAPH\\OBJ3D\\notes.docx", "yes"},
                          {"GRAPH\\a.bmp", "BM"},
                          {"root.txt", "r"}});
    // Neither the capitals in the archive's extension nor the small letters in its folder names
    // may matter: box.ftl has to join the GRAPH and OBJ3D folders of data.pak, which keep their
    // spelling.
    WritePak("more.PAK",
             {{"graph\\obj3d\\box.ftl", "FTL2"}, {"Sfx\\ding.wav", "RIFF"}, {"Sfx\\x.jpg", "J"}});
    game.Write("graph/obj3d/BOX.FTL", "loose copy");         // overrides, adds no node
    game.Write("Graph/Loose/only.txt", "loose only");         // loose-only entry
    game.Write("Sfx/x.bmp", "loose beside x.jpg");            // another entry: a node
    game.Write("top-level-file.txt", "never listed");
    game.Write("Graph/.hidden", "never listed");
    game.Write(".git/config", "never listed");

    LoadPaks(game.Dir(), tree, {});

    // Folders before files, upper-cased order, both archives' folders merged.
    ASSERT_EQ(tree.Roots().size(), 3u);
    EXPECT_EQ(tree.Roots()[0]->Text, "GRAPH");
    EXPECT_EQ(tree.Roots()[1]->Text, "Sfx");
    EXPECT_EQ(tree.Roots()[2]->Text, "root.txt");
    TTreeNode* graph = tree.Roots()[0];
    ASSERT_EQ(graph->Children.size(), 3u);
    EXPECT_EQ(graph->Children[0]->Text, "Loose");
    EXPECT_EQ(graph->Children[1]->Text, "OBJ3D");
    EXPECT_EQ(graph->Children[2]->Text, "a.bmp");

    TTreeNode* obj = graph->Children[1];
    // Four entries from data.pak less the two hidden ones, plus one from more.PAK, make 3; the
    // loose BOX.FTL adds none.
    ASSERT_EQ(obj->Children.size(), 3u) << "doc and old hidden, docx shown, box twice";
    EXPECT_EQ(obj->Children[0]->Data->FPakFile, Pak("data.pak"));
    EXPECT_EQ(obj->Children[1]->Data->FPakFile, Pak("more.PAK"));
    EXPECT_EQ(obj->Children[2]->Text, "notes.docx");

    TTreeNode* only = Node("GRAPH\\Loose\\only.txt");
    ASSERT_NE(only, nullptr);
    // An empty archive name marks an entry that exists only as a loose file. No table record gave
    // it a size, so that stays 0.
    EXPECT_EQ(only->Data->FPakFile, "");
    EXPECT_EQ(only->Data->FSize, 0);
    EXPECT_EQ(Node("top-level-file.txt"), nullptr);
    ASSERT_NE(Node("Sfx\\x.bmp"), nullptr);
    EXPECT_EQ(Node("Sfx\\x.bmp")->Data->FPakFile, "");
    EXPECT_EQ(Node("Sfx\\x.jpg")->Data->FPakFile, Pak("more.PAK"));
    EXPECT_EQ(Node("GRAPH\\.hidden"), nullptr);

    EXPECT_TRUE(PathIndex.Sorted());
    EXPECT_EQ(FindNode(tree, "graph\\loose\\ONLY"), only);
    EXPECT_EQ(FindNode(tree, "GRAPH\\OBJ3D\\readme"), nullptr);
    // No box.bmp exists. The lookup ignores the extension, finds the two box.ftl nodes and answers
    // with the one from data.pak.
    EXPECT_EQ(FindNode(tree, "graph\\obj3d\\box.bmp"), obj->Children[0]) << "first archive";
}

TEST_F(PakLoadTest, RecordFieldsReachTheNode) {
    TPakBuilder b;
    int32_t off = b.AddData("0123456789");
    // Flags, unpacked size and stored size get the different values 1, 77 and 10, so fields read
    // in the wrong order would show.
    b.Dir("A\\B\\", 1);
    b.File("f.bin", off, 1, 77, 10);
    // A folder without files still gets a node, and IsFolder has to hold for it although it has no
    // children.
    b.Dir("Empty\\", 0);
    // An empty folder name puts the records that follow it at the top level of the tree.
    b.Dir("", 1);
    b.File("top.bin", off, 0, 0, 3);
    game.Write("x.pak", b.Build(TestPakKey));
    LoadPaks(game.Dir(), tree, {});
    TTreeNode* f = Node("A\\B\\f.bin");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Data->FOffset, off);
    EXPECT_EQ(f->Data->FFlags, 1);
    EXPECT_EQ(f->Data->FUSize, 77);
    EXPECT_EQ(f->Data->FSize, 10);
    EXPECT_EQ(f->Data->FCount, 0);
    TTreeNode* empty = Node("Empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->IsFolder());
    EXPECT_TRUE(empty->Children.empty());
    EXPECT_NE(Node("top.bin"), nullptr);
}

// Each table is built by a function; the expected paths are the only ones in the tree.
struct HostileCase {
    const char* name;
    // Captureless lambdas convert to this plain pointer, so an archive is built only when its case
    // runs.
    std::string (*build)();
    std::vector<std::string> expect;
};

// Only the case with the huge table size passes its own size; the others leave it at -1.
std::string withTable(void (*fill)(TPakBuilder&), int64_t size = -1) {
    TPakBuilder b;
    fill(b);
    return b.Build(TestPakKey, size);
}

// Reading stops where the table ends or a record is incomplete, and what was read whole before
// that stays. A count of 1000000 followed by two records therefore gives exactly those two files.
const HostileCase kHostile[] = {
    {"huge table size in a tiny file",
     [] { return withTable([](TPakBuilder& b) { b.Dir("A\\", 1); b.File("x", 4, 0, 0, 0); }, 0x7FFFFFF0); },
     {"A\\x"}},
    {"table offset past the end",
     [] { std::string s(20, '\0'); s[0] = char(0xFF); s[1] = char(0xFF); s[2] = char(0xFF); s[3] = char(0x7F); return s; },
     {}},
    {"file shorter than its header", [] { return std::string("\x04\x00", 2); }, {}},
    {"count past the end",
     [] { return withTable([](TPakBuilder& b) { b.Dir("A\\", 1000000); b.File("x", 4, 0, 0, 0); b.File("y", 4, 0, 0, 0); }); },
     {"A\\x", "A\\y"}},
    {"name without its zero byte",
     [] { return withTable([](TPakBuilder& b) { b.Dir("A\\", 1); b.File("x", 4, 0, 0, 0); b.RawTable("B\\nozero"); }); },
     {"A\\x"}},
    {"record cut short",
     [] { return withTable([](TPakBuilder& b) { b.Dir("A\\", 2); b.File("x", 4, 0, 0, 0); b.RawTable(std::string("y\0\1\2", 4)); }); },
     {"A\\x"}},
    {"dot components and drive separators",
     [] {
         return withTable([](TPakBuilder& b) {
             // A folder path with a dot component or a colon gives no node, not even for its
             // harmless first parts: a leftover empty folder "a" would show up in the result. Its
             // file record must still be consumed, or the folders after it would be read from the
             // wrong place.
             b.Dir("..\\up\\", 1); b.File("evil", 4, 0, 0, 0);
             b.Dir("a\\.\\b\\", 1); b.File("evil", 4, 0, 0, 0);
             b.Dir("C:\\win\\", 1); b.File("evil", 4, 0, 0, 0);
             // Forward slashes separate components too, so the two dots inside this path have to
             // be noticed.
             b.Dir("a/../../b\\", 1); b.File("evil", 4, 0, 0, 0);
             // The count of 7 covers six refused names and "fine". Refused names use up the count
             // like accepted ones, otherwise the reading would run on beyond the last record.
             b.Dir("ok\\", 7);
             b.File("..", 4, 0, 0, 0); b.File(".", 4, 0, 0, 0); b.File("c:x", 4, 0, 0, 0);
             b.File("s\\t", 4, 0, 0, 0); b.File("s/t", 4, 0, 0, 0); b.File("", 4, 0, 0, 0);
             b.File("fine", 4, 0, 0, 0);
         });
     },
     {"ok\\fine"}},
    {"negative counts read past nothing",
     [] { return withTable([](TPakBuilder& b) { b.Dir("neg\\", -5); b.Dir("A\\", 1); b.File("x", 4, 0, 0, 0); }); },
     {"neg", "A\\x"}},
};

// Lists files and childless folders in tree order; a folder with children shows only through them.
// It calls itself once per level, so it is no use for the very deep tree below.
void collect(const TTreeNode* n, std::vector<std::string>& out) {
    if (!n->IsFolder() || n->Children.empty()) out.push_back(GetNodePath(n));
    for (TTreeNode* c : n->Children) collect(c, out);
}

TEST_F(PakLoadTest, HostileTables) {
    for (const auto& c : kHostile) {
        SCOPED_TRACE(c.name);
        PathIndex.Reset();
        // Each case overwrites the same file, so the folder holds one archive at a time. The tree
        // is reused, and nodes left from the case before would make the comparison fail.
        game.Write("h.pak", c.build());
        ASSERT_NO_THROW(LoadPaks(game.Dir(), tree, {}));
        std::vector<std::string> paths;
        for (TTreeNode* r : tree.Roots()) collect(r, paths);
        std::vector<std::string> want = c.expect;
        std::sort(want.begin(), want.end());
        std::sort(paths.begin(), paths.end());
        EXPECT_EQ(paths, want);
    }
}

TEST_F(PakLoadTest, CommandLineSelectsArchives) {
    WritePak("data.pak", {{"A\\one.txt", "1"}});
    WritePak("data2.pak", {{"A\\two.txt", "2"}});
    WritePak("other.pak", {{"A\\three.txt", "3"}});
    // Expected only in the case without parameters: once archives are named, loose files are left
    // out.
    game.Write("A/loose.txt", "loose");
    struct Case {
        std::vector<std::string> params;
        std::vector<std::string> expect;
    };
    const std::string d = game.Dir();
    const Case cases[] = {
        {{}, {"A\\loose.txt", "A\\one.txt", "A\\three.txt", "A\\two.txt"}},
        {{d + "data.pak"}, {"A\\one.txt"}},
        {{d + "DATA*.PAK"}, {"A\\one.txt", "A\\two.txt"}},  // a quoted mask, any case
        {{d + "d?ta2.pak"}, {"A\\two.txt"}},
        {{d + "data.pak", d + "other.pak"}, {"A\\one.txt", "A\\three.txt", "A\\two.txt"}},
        {{d + "missing.pak"}, {}},
    };
    for (const auto& c : cases) {
        PathIndex.Reset();
        LoadPaks(game.Dir(), tree, c.params);
        std::vector<std::string> paths;
        for (TTreeNode* r : tree.Roots()) collect(r, paths);
        // Compared without sorting, so the order of the nodes is checked as well.
        EXPECT_EQ(paths, c.expect) << (c.params.empty() ? "(none)" : c.params[0]);
    }
}

TEST_F(PakLoadTest, ParameterWithoutFolderMeansCurrentFolder) {
    WritePak("data.pak", {{"A\\one.txt", "1"}});
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(game.Path().c_str()), 0);
    LoadPaks("", tree, {"data.pak"});
    // The current folder is restored before the node checks, because a failing ASSERT leaves the
    // test at once.
    ASSERT_EQ(chdir(old), 0);
    TTreeNode* one = Node("A\\one.txt");
    ASSERT_NE(one, nullptr);
    // The name is stored as it was given, with no folder put in front.
    EXPECT_EQ(one->Data->FPakFile, "data.pak");
}

// No game folder: only one parameter names archives to read, whatever the folder.
TEST(PakLoadChoice, ArchivesOfAParameterLoadWithoutAGameFolder) {
    struct Case {
        const char* dir;
        std::vector<std::string> params;
        bool load;
    };
    const Case cases[] = {
        {"/game/", {}, true},
        {"/game/", {"/x/a.pak"}, true},
        {"/game/", {"/x/a.pak", "/x/b.pak"}, true},
        {"", {"/x/a.pak"}, true},
        {"", {"a.pak"}, true},
        {"", {}, false},
        {"", {"/x/a.pak", "/x/b.pak"}, false}, // the game folder's archives: there is none
    };
    for (const auto& c : cases)
        EXPECT_EQ(HasArchivesToLoad(c.dir, c.params), c.load)
            << "'" << c.dir << "' with " << c.params.size() << " parameters";
}

// An archive whose one entry lies 100,000 folders deep (200 KB of table) loads, sorts,
// reloads and clears quickly and without deep recursion.
TEST_F(PakLoadTest, HundredThousandFolderLevels) {
    const int levels = 100000;
    game.Write("deep.pak", BuildDeepPak(levels, TestPakKey));
    const std::string path = DeepFolderPath(levels) + "\\deep.txt";
    const std::clock_t start = std::clock(); // processor time: the machine may be busy
    LoadPaks(game.Dir(), tree, {});
    // One node for each folder level and one for the file.
    ASSERT_EQ(tree.Count(), size_t(levels) + 1);
    TTreeNode* f = Node(path);
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->IsFolder());
    EXPECT_EQ(GetNodePath(f), path);
    EXPECT_EQ(FindNode(tree, DeepFolderPath(levels) + "\\DEEP.BMP"), f);
    TMemoryStream s;
    LoadNodeData(s, f);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.Memory()), size_t(s.Size())), "bottom");

    // The reload has to find the file's existing node at full depth: the count and the pointer f
    // both stay the same.
    ReloadPak(Pak("deep.pak"), tree, nullptr);
    EXPECT_EQ(tree.Count(), size_t(levels) + 1);
    EXPECT_EQ(Node(path), f);
    tree.SortAll(CompareTreeNodes);
    size_t seen = 0;
    bool parentsAfterChildren = true; // each folder here holds one node
    const TTreeNode* previous = nullptr;
    tree.OnDeletion = [&](TTreeNode* n) {
        ++seen;
        // With one child per folder, deleting children first means that the node deleted just
        // before is this folder's child. Only its address is compared, since the node itself may
        // already be freed.
        if (!n->Children.empty()) parentsAfterChildren &= previous == n->Children.front();
        previous = n;
    };
    tree.Clear();
    // The hook refers to local variables, while the tree outlives the test body and deletes nodes
    // again later.
    tree.OnDeletion = nullptr;
    EXPECT_EQ(seen, size_t(levels) + 1);
    EXPECT_TRUE(parentsAfterChildren) << "a node's children are deleted before it";
    const double seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
#if defined(__SANITIZE_ADDRESS__)
    const double limit = 20; // a debug build with every access checked
#else
    const double limit = 3;
#endif
    EXPECT_LT(seconds, limit) << "the folder walk must be linear in the path's length";
}

// A loading frees the tree it replaces: nothing the path index remembered may answer after.
TEST_F(PakLoadTest, LoadingAgainForgetsTheOldTreesNodes) {
    WritePak("a.pak", {{"A\\one.txt", "1"}, {"A\\two.txt", "2"}});
    LoadPaks(game.Dir(), tree, {Pak("a.pak")});
    ASSERT_NE(FindNode(tree, "A\\one"), nullptr);
    ASSERT_EQ(FindNode(tree, "A\\three"), nullptr); // a remembered miss
    // One path vanishes, one is new and one stays, which covers a remembered hit, a remembered
    // miss and a path whose node was replaced. PathIndex is deliberately not reset here: the
    // loading has to do it.
    WritePak("a.pak", {{"A\\three.txt", "3"}, {"A\\two.txt", "2"}});
    LoadPaks(game.Dir(), tree, {Pak("a.pak")});
    EXPECT_EQ(FindNode(tree, "A\\one"), nullptr) << "a node of the freed tree";
    EXPECT_EQ(FindNode(tree, "A\\three"), Node("A\\three.txt"));
    TTreeNode* two = FindNode(tree, "a\\TWO.bmp");
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two, Node("A\\two.txt"));
    EXPECT_EQ(two->Tree, &tree);
    EXPECT_TRUE(PathIndex.Sorted());
}

TEST_F(PakLoadTest, LooseScanDoesNotFollowFolderLinks) {
    game.Write("Real/file.txt", "x");
    // Loop leads back to the folder being scanned, so following it would never end; following Link
    // would list file.txt twice.
    std::filesystem::create_directory_symlink(game.Path(), game.Path() / "Loop");
    std::filesystem::create_directory_symlink(game.Path() / "Real", game.Path() / "Link");
    LoadPaks(game.Dir(), tree, {});
    EXPECT_NE(Node("Real\\file.txt"), nullptr);
    EXPECT_EQ(Node("Link"), nullptr);
    EXPECT_EQ(Node("Loop"), nullptr);
}

TEST_F(PakLoadTest, ReloadUpdatesByExactPathAndAddsNewEntries) {
    WritePak("a.pak", {{"D\\x.bmp", "old-bmp"}, {"D\\x.jpg", "old-jpg"}, {"top.txt", "t"}});
    WritePak("b.pak", {{"D\\x.bmp", "b-bmp"}});
    LoadPaks(game.Dir(), tree, {});
    TTreeNode* bmpA = nullptr;
    TTreeNode* bmpB = nullptr;
    // Both archives hold D\x.bmp, so the two nodes can be told apart only by their archive.
    for (TTreeNode* c : Node("D")->Children)
        if (c->Text == "x.bmp") (c->Data->FPakFile == Pak("a.pak") ? bmpA : bmpB) = c;
    TTreeNode* jpg = Node("D\\x.jpg");
    ASSERT_TRUE(bmpA && bmpB && jpg);
    EXPECT_EQ(FindNode(tree, "D\\New\\fresh.txt"), nullptr); // remembered miss

    // a.pak rewritten: x.jpg moves, a new entry in a new folder, top-level entry updated.
    TPakBuilder b;
    int32_t o1 = b.AddData("new-jpg!"), o2 = b.AddData("fresh"), o3 = b.AddData("T");
    // Folder and file name differ in case from the loaded entry and must still update its node.
    b.Dir("d\\", 1);
    b.File("X.JPG", o1, 0, 0, 8);
    b.Dir("D\\New\\", 1);
    b.File("fresh.txt", o2, 0, 0, 5);
    b.Dir("", 1);
    b.File("TOP.TXT", o3, 0, 0, 1);
    game.Write("a.pak", b.Build(TestPakKey));

    struct Wait : IReloadProgress {
        std::string caption;
        int processed = 0;
        void SetCaption(const std::string& t) override { caption = t; }
        void ProcessMessages() override { ++processed; }
    } wait;
    size_t before = tree.Count();
    ReloadPak(Pak("a.pak"), tree, &wait);
    EXPECT_EQ(wait.caption, "Reloading a.pak");
    EXPECT_EQ(wait.processed, 1);
    EXPECT_FALSE(ReloadFlag);

    EXPECT_EQ(jpg->Data->FOffset, o1) << "x.jpg matched exactly, x.bmp left alone";
    EXPECT_EQ(jpg->Data->FSize, 8);
    // The rewritten archive no longer holds x.bmp, yet the node keeps its old record, 7 bytes for
    // "old-bmp": a reload updates and adds but removes nothing.
    EXPECT_EQ(bmpA->Data->FSize, 7);
    EXPECT_EQ(bmpB->Data->FPakFile, Pak("b.pak"));
    EXPECT_EQ(Node("top.txt")->Data->FOffset, o3);
    EXPECT_EQ(tree.Count(), before + 2) << "one folder and one file added";
    TTreeNode* fresh = Node("D\\New\\fresh.txt");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(FindNode(tree, "D\\New\\fresh"), fresh) << "the addition replaced the miss";
    EXPECT_EQ(Node("D")->FirstChild()->Text, "New") << "tree re-sorted";
}

TEST_F(PakLoadTest, ReloadOfAnotherArchivePointsTheNodeThere) {
    WritePak("a.pak", {{"S\\s.asl", "old"}});
    LoadPaks(game.Dir(), tree, {});
    TTreeNode* s = Node("S\\s.asl");
    WritePak("mine.pak", {{"S\\s.asl", "new"}});
    // No node belongs to mine.pak yet, so its entry takes over the node that a.pak made for the
    // same path. Where the reloaded archive has a node of its own, that one is updated instead, as
    // the next test shows.
    ReloadPak(Pak("mine.pak"), tree, nullptr);
    EXPECT_EQ(Node("S\\s.asl"), s);
    EXPECT_EQ(s->Data->FPakFile, Pak("mine.pak"));
}

// Archives named relative to the current folder on the command line (vorkul paks/*.pak) are
// the files the save dialog names by their full paths: writing b.pak's script and reading
// b.pak again moves b's nodes only, though a.pak holds the same paths.
TEST_F(PakLoadTest, ReloadKnowsArchivesNamedRelativeToTheCurrentFolder) {
    const std::string script = "GRAPH\\obj3d\\s\\s.asl", entry = "MINE\\entry.txt";
    const std::string aScript = "ON INIT {\r\n  SET #A 1\r\n  ACCEPT\r\n}\r\n";
    const std::string bScript = "ON INIT {\r\n  SET #B 2\r\n  ACCEPT\r\n}\r\n";
    game.Write("paks/a.pak", BuildPak({{script, aScript}, {entry, "a's entry"}}, TestPakKey));
    game.Write("paks/b.pak", BuildPak({{script, bScript}, {entry, "b's own entry"}}, TestPakKey));
    struct TCwd {
        std::filesystem::path Old = std::filesystem::current_path();
        // A destructor restores the current folder even when an ASSERT ends the test early.
        ~TCwd() { std::filesystem::current_path(Old); }
    } cwd;
    std::filesystem::current_path(game.Path());
    LoadPaks("", tree, {"paks/*.pak"});
    // The two nodes of one path, a's and b's.
    auto both = [&](const std::string& path) {
        const std::string folder = path.substr(0, path.rfind('\\'));
        const std::string name = path.substr(path.rfind('\\') + 1);
        // Keyed by archive, so a size of 2 shows that each archive has its own node for the path.
        std::map<std::string, TTreeNode*> byPak;
        for (TTreeNode* n : Node(folder)->Children)
            if (n->Text == name) byPak[n->Data->FPakFile] = n;
        return byPak;
    };
    auto scripts = both(script), entries = both(entry);
    ASSERT_EQ(scripts.size(), 2u);
    ASSERT_EQ(entries.size(), 2u);
    ASSERT_EQ(scripts.begin()->first, "paks/a.pak"); // as the command line named them

    // The edited script grows, so b's entry moves behind it.
    const std::string edited = "ON INIT {\r\n  SET #B 2\r\n  SET #C 3\r\n  ACCEPT\r\n}\r\n";
    const std::string chosen = (game.Path() / "paks" / "b.pak").string(); // the dialog's answer
    TMemoryStream source;
    source.WriteString(edited);
    source.SetPosition(0);
    SaveToPak(source, chosen, script, true);
    ReloadPak(chosen, tree, nullptr);

    auto read = [](TTreeNode* n) {
        TMemoryStream s;
        LoadNodeData(s, n);
        return std::string(s.Bytes().begin(), s.Bytes().end());
    };
    EXPECT_EQ(both(script).size(), 2u) << "no node added";
    EXPECT_EQ(read(scripts["paks/a.pak"]), aScript);
    EXPECT_EQ(read(scripts["paks/b.pak"]), edited);
    EXPECT_EQ(read(entries["paks/a.pak"]), "a's entry");
    // Read through the pointer taken before the reload: the old offset would now give the wrong
    // bytes, so the node must have received the new one.
    EXPECT_EQ(read(entries["paks/b.pak"]), "b's own entry");
    EXPECT_EQ(scripts["paks/a.pak"]->Data->FPakFile, "paks/a.pak");
    EXPECT_EQ(entries["paks/a.pak"]->Data->FPakFile, "paks/a.pak");
}

TEST_F(PakLoadTest, MissingArchiveRaisesOpenErrorNamingIt) {
    // No loading comes first here, so the key has to be set up by hand.
    SetupPakKey();
    TArxTree t;
    try {
        // ReadPak is reached through a reload of a file that is not there.
        ReloadPak(Pak("nope.pak"), t, nullptr);
        FAIL() << "no error";
    } catch (const EStreamError& e) {
        EXPECT_NE(std::string(e.what()).find("Cannot open file \"" + Pak("nope.pak") + "\"."),
                  std::string::npos);
    }
    // The flag has to be down again after a reload that throws, too.
    EXPECT_FALSE(ReloadFlag);
}

TEST_F(PakLoadTest, KeySetting) {
    WritePak("a.pak", {{"A\\x.txt", "x"}});
    UseKey(DefaultPakKey);
    LoadPaks(game.Dir(), tree, {});
    EXPECT_EQ(Node("A\\x.txt"), nullptr) << "the wrong key gives no readable records";
    // One key is too short, the other is in small letters.
    for (const char* bad : {"SHORT", "abcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdef"
                                     "ghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghijab"}) {
        UseKey(bad);
        try {
            LoadPaks(game.Dir(), tree, {});
            // Unlike FAIL, this does not leave the test, so the second key is tried as well.
            ADD_FAILURE() << "accepted " << bad;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("118 upper-case letters and digits"), std::string::npos);
        }
    }
    unsetenv("VORKUL_CONFIG");
    // Without VORKUL_CONFIG the settings are looked for below this folder; pointing it at an empty
    // place keeps the user's own file from changing the result.
    setenv("XDG_CONFIG_HOME", conf.Path().c_str(), 1); // no vorkul/vorkul.ini there
    SetupPakKey();
    EXPECT_EQ(PakKey, DefaultPakKey);
    unsetenv("XDG_CONFIG_HOME");
}

TEST(PakMask, Table) {
    // A mask has to cover the whole name, so *.pak refuses data.pak1. A question mark takes
    // exactly one character, while a star may take none.
    const struct {
        const char *name, *mask;
        bool match;
    } cases[] = {{"data.pak", "*.pak", true},   {"DATA.PAK", "*.pak", true},
                 {"data.pak1", "*.pak", false}, {"loc.pak", "l?c.PAK", true},
                 {"lc.pak", "l?c.pak", false},  {"abc", "*", true},
                 {"", "*", true},               {"a.b.pak", "*.*.pak", true}};
    for (const auto& c : cases) EXPECT_EQ(MatchesMask(c.name, c.mask), c.match) << c.name << " " << c.mask;
}

TEST(PakCipher, SameRoutineCiphersAndDeciphers) {
    std::string key = TestPakKey;
    // 300 bytes run through the 118-character key twice and into a third round: byte 118 meets
    // key[0] again, and byte 200 meets key[82].
    std::vector<uint8_t> data(300);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7);
    auto copy = data;
    CipherTable(data.data(), data.size(), key);
    EXPECT_EQ(data[0], uint8_t(copy[0] ^ key[0]));
    EXPECT_EQ(data[118], uint8_t(copy[118] ^ key[0]));
    EXPECT_EQ(data[200], uint8_t(copy[200] ^ key[200 % 118]));
    // XOR with the same key undoes itself, provided each call starts again at the first key
    // character.
    CipherTable(data.data(), data.size(), key);
    EXPECT_EQ(data, copy);
}

// ---- game folder ----

class FakeFolderDialog : public IFolderDialog {
public:
    bool Execute(const std::string& caption, std::string& folder) override {
        lastCaption = caption;
        ++calls;
        // An empty answer plays the user's cancel: folder is left untouched.
        if (answer.empty()) return false;
        folder = answer;
        return true;
    }
    std::string answer, lastCaption;
    int calls = 0;
};

TEST(PakGameFolder, SettingsThenWineThenDialog) {
    TTempDir game, other, conf, wine;
    game.Write("arx.EXE", "");
    FakeFolderDialog dialog;
    FolderDialog = &dialog;
    // The prefix is still empty, so the registry can answer nothing until system.reg is written
    // below.
    setenv("WINEPREFIX", wine.Path().c_str(), 1);
    const std::string ini = (conf.Path() / "v.ini").string();
    setenv("VORKUL_CONFIG", ini.c_str(), 1);

    conf.Write("v.ini", "[Game]\nFolder=" + game.Path().string() + "\n");
    EXPECT_EQ(FindArxDir(), game.Dir()) << "Arx.exe in any case, trailing slash added";
    EXPECT_EQ(dialog.calls, 0);

    // This folder has no Arx.exe, so the setting alone does not do and the dialog is asked.
    conf.Write("v.ini", "[Game]\nFolder=" + other.Dir() + "\n");
    EXPECT_EQ(FindArxDir(), other.Dir()) << "cancel keeps the configured folder";
    EXPECT_EQ(dialog.lastCaption, "Directory of Arx Fatalis");
    dialog.answer = game.Path().string();
    EXPECT_EQ(FindArxDir(), game.Dir());

    // No setting: the Wine prefix's registry, drive letters through dosdevices.
    conf.Write("v.ini", "");
    std::filesystem::create_directories(wine.Path() / "dosdevices");
    // The registry text below spells these folders in other case, so each part of the path must be
    // matched without regard to case.
    game.Write("Program Files/Arx Fatalis/Arx.exe", "");
    std::filesystem::create_directory_symlink(game.Path(), wine.Path() / "dosdevices" / "c:");
    wine.Write("system.reg", "WINE REGISTRY Version 2\n\n"
                             "[Software\\\\Wow6432Node\\\\Arkane Studios\\\\Installed Apps\\\\arx fatalis] 1\n"
                             "#time=1d\n\"Folder\"=\"C:\\\\program files\\\\ARX FATALIS\\\\\"\n");
    // The two searches with the unsuitable folder each opened the dialog, so the count starts
    // afresh.
    dialog.calls = 0;
    EXPECT_EQ(FindArxDir(), (std::filesystem::canonical(game.Path()) / "Program Files/Arx Fatalis/").string());
    EXPECT_EQ(dialog.calls, 0);

    // The global points at a local object and must be cleared before that goes out of scope.
    FolderDialog = nullptr;
    unsetenv("WINEPREFIX");
    unsetenv("VORKUL_CONFIG");
}

} // namespace

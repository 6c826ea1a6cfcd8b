#include "archive/u_Pak.h"
#include "archive/u_PakTree.h"

#include <gtest/gtest.h>

namespace {

// A\B\x.BMP, A\B\y.jpg, A\B\z.tga (file), A\B.C\w.txt, Top.txt
class PakTreeTest : public ::testing::Test {
protected:
    // The index stores node pointers, so it is emptied before the nodes exist and again in
    // TearDown, which runs before the tree member is destroyed. Parents must be added before their
    // children, and a node added without a TArxNode is a folder.
    void SetUp() override {
        PathIndex.Reset();
        a = tree.Add(nullptr, "A");
        b = tree.Add(a, "B");
        x = tree.Add(b, "x.BMP", std::make_unique<TArxNode>());
        y = tree.Add(b, "y.jpg", std::make_unique<TArxNode>());
        // Cut at its last dot, this folder name reads B, the same as the folder added before it.
        bc = tree.Add(a, "B.C");
        w = tree.Add(bc, "w.txt", std::make_unique<TArxNode>());
        top = tree.Add(nullptr, "Top.txt", std::make_unique<TArxNode>());
    }
    void TearDown() override { PathIndex.Reset(); }
    TArxTree tree;
    TTreeNode *a, *b, *x, *y, *bc, *w, *top;
};

TEST_F(PakTreeTest, NodePathJoinsTextsRootFirst) {
    EXPECT_EQ(GetNodePath(x), "A\\B\\x.BMP");
    EXPECT_EQ(GetNodePath(top), "Top.txt");
    EXPECT_EQ(GetNodePath(a), "A");
}

// The folder nearest the file name is dropped, but a path with a single folder keeps it.
TEST(PakPaths, RemoveLastDir) {
    const std::pair<const char*, const char*> cases[] = {
        {"A\\B\\C\\f", "A\\B\\f"}, {"A\\B\\f", "A\\f"}, {"A\\f", "A\\f"}, {"f", "f"}, {"", ""}};
    for (auto& [in, out] : cases) EXPECT_EQ(RemoveLastDir(in), out) << in;
}

TEST(PakPaths, NormalizeFoldsBackslashPairsInOnePass) {
    EXPECT_EQ(NormalizePath("a\\\\b\\x.bmp"), "A\\B\\X.BMP");
    // Three backslashes give two: the first pair becomes one and the odd one is copied. Four also
    // give two, because the result is not scanned again.
    EXPECT_EQ(NormalizePath("a\\\\\\b"), "A\\\\B");
    EXPECT_EQ(NormalizePath("a\\\\\\\\b"), "A\\\\B");
    EXPECT_EQ(NormalizePath("\xe9z"), "\xe9Z"); // only ASCII letters change
}

TEST(PakPaths, ExtensionOfLastComponentOnly) {
    // The only dot belongs to the folder, so the file has no extension.
    EXPECT_EQ(ExtractExt("A.B\\x"), "");
    EXPECT_EQ(ExtractExt("A\\x.tar.gz"), ".gz");
    EXPECT_EQ(RemoveExt("A.B\\x.bmp"), "A.B\\x");
}

TEST_F(PakTreeTest, LookupTable) {
    // Beside the fixture: a second x of another extension, a name with two dots, and a
    // folder C with a file of the same blind name after it.
    TTreeNode* xtga = tree.Add(b, "x.tga", std::make_unique<TArxNode>());
    TTreeNode* tgz = tree.Add(b, "t.tar.gz", std::make_unique<TArxNode>());
    TTreeNode* cdir = tree.Add(a, "C");
    tree.Add(cdir, "inner.txt", std::make_unique<TArxNode>());
    TTreeNode* cftl = tree.Add(a, "C.ftl", std::make_unique<TArxNode>());
    struct Case {
        const char* path;
        TTreeNode* blind; // FindNode
        TTreeNode* exact; // FindNodeExact
        TTreeNode* file;  // FindFileNode
    };
    const Case cases[] = {
        {"a\\b\\X.Bmp", x, x, x},
        {"A\\B\\x.jpg", x, nullptr, x},
        {"A\\B\\x", x, nullptr, x},
        {"A\\B\\X.TGA", x, xtga, xtga}, // the requested extension wins
        {"A\\B\\Y.JPG", y, y, y},
        {"A\\\\B\\\\x.bmp", x, x, x},
        {"A\\B\\", b, b, nullptr}, // a folder is no file
        {"\\A\\B\\x.bmp", nullptr, nullptr, nullptr},
        {"", a, a, nullptr},
        {"A\\B.C\\w.txt", nullptr, w, w}, // folder with a dot: only the exact walk sees it
        {"A\\B\\nothere.bmp", nullptr, nullptr, nullptr},
        {"A\\B\\x.BMP\\deeper", nullptr, nullptr, nullptr},
        {"top", top, nullptr, top},
        // The blind form of a name ends at its last dot.
        {"A\\B\\t.tar.bmp", tgz, nullptr, tgz},
        {"A\\B\\t.bmp", nullptr, nullptr, nullptr},
        // The blind match is the folder C; the file C.ftl beside it answers.
        {"A\\C.teo", cdir, nullptr, cftl},
        {"A\\C", cdir, cdir, cftl},
    };
    // The index is not emptied between rows, so a miss remembered for one row can answer a later
    // row with the same key.
    for (const auto& c : cases) {
        EXPECT_EQ(FindNode(tree, c.path), c.blind) << c.path;
        EXPECT_EQ(FindNodeExact(tree, c.path), c.exact) << c.path;
        EXPECT_EQ(NodeExists(tree, c.path), c.exact != nullptr) << c.path;
        EXPECT_EQ(FindFileNode(tree, c.path), c.file) << c.path;
    }
}

// The fixture is used for its index resets, not its tree. With no nodes, even the empty path finds
// nothing, whereas in the filled table it gives the first node.
TEST_F(PakTreeTest, EmptyTreeFindsNothing) {
    TArxTree empty;
    EXPECT_EQ(FindNodeExact(empty, ""), nullptr);
    EXPECT_EQ(FindNode(empty, "A\\x"), nullptr);
}

TEST_F(PakTreeTest, MissIsRememberedUntilARealNodeReplacesIt) {
    PathIndex.Sort();
    EXPECT_EQ(FindNode(tree, "A\\B\\new.bmp"), nullptr);
    // Adding to the tree leaves the index alone, so the stored miss still hides the new node.
    TTreeNode* added = tree.Add(b, "new.bmp", std::make_unique<TArxNode>());
    EXPECT_EQ(FindNode(tree, "A\\B\\new.bmp"), nullptr) << "the miss answers without a walk";
    EXPECT_EQ(FindFileNode(tree, "A\\B\\new.bmp"), nullptr) << "so does the file lookup";
    // Index keys are upper case and lack the extension, which is why the .jpg request below finds
    // the .bmp node.
    PathIndex.Add("A\\B\\NEW", added);
    EXPECT_EQ(FindNode(tree, "a\\b\\NEW.jpg"), added);
    // A key that names a node keeps it.
    PathIndex.Add("A\\B\\NEW", x);
    EXPECT_EQ(FindNode(tree, "A\\B\\new"), added);
}

// Two results are stored under one key before any sort. The first must win both in the unsorted
// index and after sorting.
TEST_F(PakTreeTest, UnsortedIndexGivesTheSameAnswers) {
    PathIndex.Add("A\\B\\X", x);
    PathIndex.Add("A\\B\\X", y);
    EXPECT_EQ(FindNode(tree, "A\\B\\x"), x);
    PathIndex.Sort();
    EXPECT_EQ(FindNode(tree, "A\\B\\x"), x) << "the first stored result of a key stays";
}

TEST_F(PakTreeTest, SortIsStableForEqualTexts) {
    TTreeNode* dup1 = tree.Add(b, "same.txt", std::make_unique<TArxNode>());
    TTreeNode* dup2 = tree.Add(b, "SAME.txt", std::make_unique<TArxNode>());
    TTreeNode* sub = tree.Add(b, "zfolder");
    tree.SortAll(CompareTreeNodes);
    // Stops the test here on a wrong count, so the fixed indexes below stay in range.
    ASSERT_EQ(b->Children.size(), 5u);
    EXPECT_EQ(b->FirstChild(), sub) << "folders first";
    EXPECT_EQ(b->Children[1], dup1);
    EXPECT_EQ(b->Children[2], dup2);
    EXPECT_EQ(dup1->NextSibling(), dup2);
    EXPECT_EQ(dup2->PrevSibling(), dup1);
    for (size_t i = 0; i < b->Children.size(); ++i) EXPECT_EQ(b->Children[i]->Index, int(i));
    EXPECT_EQ(tree.FirstNode(), a);
}

// A file node taken out: walks, the count and its siblings' places no longer hold it, the
// index answers its keys with what stands there now, and its memory stays for the pointers
// still kept to it.
TEST_F(PakTreeTest, RemovedFileNodeLeavesTreeAndIndex) {
    TTreeNode* xJpg = tree.Add(b, "x.jpg", std::make_unique<TArxNode>());
    x->Data->FOffset = 7;
    ASSERT_EQ(FindNode(tree, "A\\B\\x"), x);
    const size_t count = tree.Count();
    RemoveFileNode(tree, x);
    EXPECT_EQ(tree.Count(), count - 1);
    EXPECT_EQ(FindNodeExact(tree, "A\\B\\x.BMP"), nullptr);
    EXPECT_EQ(FindNode(tree, "A\\B\\x"), xJpg) << "the entry beside it answers now";
    EXPECT_EQ(b->Children, (TNodeList{y, xJpg}));
    EXPECT_EQ(y->Index, 0);
    EXPECT_EQ(xJpg->Index, 1);
    EXPECT_EQ(y->NextSibling(), xJpg);
    EXPECT_EQ(x->Data->FOffset, 7) << "kept until the tree is cleared";
    // The last of a key leaves a miss; removing again, or a folder, changes nothing.
    RemoveFileNode(tree, xJpg);
    EXPECT_EQ(FindNode(tree, "A\\B\\x"), nullptr);
    RemoveFileNode(tree, xJpg);
    RemoveFileNode(tree, bc);
    EXPECT_EQ(tree.Count(), count - 2);
    EXPECT_EQ(FindNodeExact(tree, "A\\B.C\\w.txt"), w);
}

TEST(PakTreeOrder, CompareTable) {
    TArxTree t;
    TTreeNode* fa = t.Add(nullptr, "abc");
    TTreeNode* fz = t.Add(nullptr, "Zed");
    TTreeNode* ea = t.Add(nullptr, "ABD", std::make_unique<TArxNode>());
    TTreeNode* eb = t.Add(nullptr, "abd", std::make_unique<TArxNode>());
    TTreeNode* eu = t.Add(nullptr, "_x", std::make_unique<TArxNode>());
    EXPECT_LT(CompareTreeNodes(fz, ea), 0) << "folder before file whatever the text";
    // Holds only without regard to case: by raw bytes, 'a' (0x61) would come after 'Z' (0x5A).
    EXPECT_LT(CompareTreeNodes(fa, fz), 0);
    EXPECT_EQ(CompareTreeNodes(ea, eb), 0);
    // Shows that the folding is to upper case: '_' is 0x5F, above 'Z' (0x5A) but below 'a' (0x61),
    // so folding to lower case would reverse the result.
    EXPECT_GT(CompareTreeNodes(eu, ea), 0) << "'_' sorts after upper-case letters";
}

TEST(PakTreeDeletion, ClearRunsTheDeletionEventForEveryNode) {
    TArxTree t;
    int seen = 0;
    t.OnDeletion = [&](TTreeNode*) { ++seen; };
    TTreeNode* f = t.Add(nullptr, "F");
    t.Add(f, "a", std::make_unique<TArxNode>());
    t.Add(nullptr, "b", std::make_unique<TArxNode>());
    t.Clear();
    // The folder, the file inside it and the top-level file each count once.
    EXPECT_EQ(seen, 3);
    EXPECT_EQ(t.Count(), 0u);
    EXPECT_EQ(t.FirstNode(), nullptr);
}

} // namespace

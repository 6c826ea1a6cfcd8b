// The tree's icons, its order and the dispatch's extension.
#include "archive/u_Pak.h"
#include "shell/u_Main.h"
#include "shell/u_MainTree.h"
#include "tests/support/TempDir.h"

#include <QTreeView>

#include <gtest/gtest.h>

namespace {
// The node data decides the kind: with FPakFile set it is an archive entry, with FPakFile empty a
// loose file, and a node added without data is a folder.
std::unique_ptr<TArxNode> pakEntry() {
    auto d = std::make_unique<TArxNode>();
    d->FPakFile = "data.pak";
    return d;
}
} // namespace

TEST(TreeIcons, FollowKindExpansionAndDisk) {
    TTempDir game;
    game.Write("graph/Interface/Copy.TXT", "loose copy, other case");
    game.Write("graph/exact.txt", "loose copy, same case");
    // This makes a folder named folderlike.txt. Only a file on disk overrides an archive entry, so
    // the entry keeps its plain icon.
    game.Write("graph/folderlike.txt/inner", "a folder where the entry would be");
    // ArxDir is a global that other tests share, so it is put back at the end. The checks in
    // between are EXPECTs, which do not return early and skip that.
    const std::string oldDir = ArxDir;
    ArxDir = game.Dir();
    TArxTree tree;
    TTreeNode* graph = tree.Add(nullptr, "graph");
    TTreeNode* iface = tree.Add(graph, "interface");
    struct TCase {
        const TTreeNode* Node;
        bool Expanded;
        int Icon;
    } cases[] = {
        {graph, false, tiFolderClosed},
        {graph, true, tiFolderOpen},
        {tree.Add(iface, "copy.txt", pakEntry()), false, tiPakEntryOverridden},
        {tree.Add(graph, "exact.txt", pakEntry()), false, tiPakEntryOverridden},
        {tree.Add(graph, "missing.txt", pakEntry()), false, tiPakEntry},
        {tree.Add(graph, "folderlike.txt", pakEntry()), false, tiPakEntry},
        {tree.Add(graph, "loose.txt", std::make_unique<TArxNode>()), false, tiLooseFile},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TreeImageIndex(c.Node, c.Expanded), c.Icon) << GetNodePath(c.Node);
    // The icon follows the disk at the next ask.
    std::filesystem::remove(game.Path() / "graph/exact.txt");
    // Index 3 is exact.txt, which was overridden until its file was removed; a row inserted above
    // it in the table would shift this index.
    EXPECT_EQ(TreeImageIndex(cases[3].Node, false), tiPakEntry);
    ArxDir = oldDir;
}

TEST(TreeIcons, FiveDistinctPictures) {
    // One picture for each of the five icon kinds in the test above; the loops compare all ten
    // pairs as drawn at 16 by 16.
    const QList<QIcon> icons = MakeTreeIcons();
    ASSERT_EQ(icons.size(), 5);
    for (int i = 0; i < 5; ++i)
        for (int j = i + 1; j < 5; ++j)
            EXPECT_NE(icons[i].pixmap(16, 16).toImage(), icons[j].pixmap(16, 16).toImage())
                << i << " and " << j;
}

// The result is -1 when the first node sorts before the second and 1 otherwise, equal texts
// included. Bytes compare as unsigned: 0xE9 is 233 and comes after 'Z' (90), where a signed char
// would put it first.
TEST(TreeCompare, FoldersFirstThenUpperCasedBytesNeverZero) {
    TArxTree tree;
    auto folder = [&](const char* t) { return tree.Add(nullptr, t); };
    auto file = [&](const char* t) { return tree.Add(nullptr, t, pakEntry()); };
    struct TCase {
        const TTreeNode *A, *B;
        int AB, BA;
    } cases[] = {
        {folder("zeta"), file("alpha"), -1, 1},     // a folder sorts before a file
        {file("abc"), file("ABD"), -1, 1},          // case does not count
        {file("Same.txt"), file("SAME.TXT"), 1, 1}, // equal texts: 1 both ways
        {folder("Dir"), folder("dir"), 1, 1},
        {file("\xE9t\xE9"), file("Zed"), 1, -1}, // upper-casing is ASCII only
        {file("a_b"), file("aB"), 1, -1},        // '_' (95) after 'B' (66)
        {file("ab"), file("abc"), -1, 1},        // a prefix comes first
    };
    // Both directions have their own expected value, since for equal texts one is not the negative
    // of the other.
    for (const auto& c : cases) {
        EXPECT_EQ(TfntVorkul::tvDirCompare(c.A, c.B), c.AB) << c.A->Text << " / " << c.B->Text;
        EXPECT_EQ(TfntVorkul::tvDirCompare(c.B, c.A), c.BA) << c.B->Text << " / " << c.A->Text;
    }
}

// The result is upper-cased, and a text without a dot counts as an extension whole. With several
// dots all after the first is kept: "a.b.asl" gives "B.ASL", not "ASL".
TEST(Dispatch, ExtensionIsTheTextAfterTheFirstDot) {
    const std::pair<const char*, const char*> cases[] = {
        {"tone.wav", "WAV"}, {"WAV", "WAV"},      {"a.b.asl", "B.ASL"},
        {"x.", ""},          {"fast.Fts", "FTS"}, {"icon[icon].bmp", "BMP"},
    };
    for (const auto& [text, ext] : cases) EXPECT_EQ(DispatchExtension(text), ext) << text;
}

TEST(TreeModel, PresentsTheTreeAndResetsWithIt) {
    TArxTree tree;
    // The model is made over a tree still empty, so the counts below show that it follows nodes
    // added later.
    TArxTreeModel model(tree, nullptr);
    TTreeNode* a = tree.Add(nullptr, "a");
    TTreeNode* b = tree.Add(a, "b.txt", pakEntry());
    // Without an argument the parent is the invalid index, which stands for the invisible root
    // above "a".
    EXPECT_EQ(model.rowCount(), 1);
    const QModelIndex ia = model.index(0, 0);
    EXPECT_EQ(model.NodeOf(ia), a);
    EXPECT_EQ(model.rowCount(ia), 1);
    const QModelIndex ib = model.index(0, 0, ia);
    EXPECT_EQ(model.NodeOf(ib), b);
    // Indexes are equal only if row, column, internal pointer and model all agree, so parent and
    // IndexOf must build them just as index does.
    EXPECT_EQ(model.parent(ib), ia);
    EXPECT_EQ(model.IndexOf(b), ib);
    EXPECT_EQ(model.data(ib).toString(), "b.txt");
    int resets = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    tree.Clear();
    // Clearing the tree must reach the model as exactly one reset; ia and ib are no longer valid
    // after it.
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(model.rowCount(), 0);
}

// The model over a tree 100,000 folders deep: every step down and up is local, and the
// view shows its first levels.
TEST(TreeModel, HundredThousandFolderLevels) {
    const int levels = 100000;
    TArxTree tree;
    TTreeNode* n = nullptr;
    for (int i = 0; i < levels; ++i) n = tree.Add(n, "a");
    TTreeNode* file = tree.Add(n, "deep.txt", pakEntry());
    // Sorting has to get to the bottom of the chain too; one call nested per level would need
    // 100,000 stack frames.
    tree.SortAll(CompareTreeNodes);
    TArxTreeModel model(tree, nullptr);
    QModelIndex index;
    // One step more than there are folders: the first goes from the root to the top folder, the
    // last from the deepest folder to the file.
    for (int i = 0; i <= levels; ++i) {
        ASSERT_EQ(model.rowCount(index), 1) << i;
        index = model.index(0, 0, index);
    }
    EXPECT_EQ(model.NodeOf(index), file);
    EXPECT_EQ(model.IndexOf(file), index);
    int up = 0;
    for (QModelIndex i = index; i.isValid(); i = model.parent(i)) ++up;
    // Counts the file itself and each folder above it, 100,001 in all.
    EXPECT_EQ(up, levels + 1);
    QTreeView view;
    view.setModel(&model);
    view.resize(200, 300);
    // Expanding everything would lay out all the levels; 20 are enough to have the view ask the
    // model for nested rows.
    view.expandToDepth(20);
    EXPECT_FALSE(view.grab().isNull());
    view.setModel(nullptr);
}

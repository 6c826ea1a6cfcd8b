#pragma once
// The Qt item model that presents the archive tree to tvDir, and the tree's icons.
#include "archive/u_PakTree.h"

#include <QAbstractItemModel>
#include <QIcon>
#include <QList>
#include <functional>
#include <unordered_set>

class QTreeView;

// Icon indexes of imgDir.
enum TTreeIcon {
    tiFolderClosed = 0,
    tiFolderOpen = 1,
    tiPakEntry = 2,
    tiPakEntryOverridden = 3,
    tiLooseFile = 4,
};
// imgDir: the five tree icons, drawn by the program.
QList<QIcon> MakeTreeIcons();

class TArxTreeModel : public QAbstractItemModel, public ITreeObserver {
    Q_OBJECT
public:
    // Answers the icon index of a node (the form's tvDirGetImageIndex).
    using TImageIndex = std::function<int(const TTreeNode* Node, bool Expanded)>;

    TArxTreeModel(TArxTree& Tree, TImageIndex ImageIndex, QObject* Parent = nullptr);
    ~TArxTreeModel() override;

    TTreeNode* NodeOf(const QModelIndex& Index) const;
    QModelIndex IndexOf(const TTreeNode* Node) const;
    // Kept by the view's expanded and collapsed signals, for the folder icons.
    void SetExpanded(const QModelIndex& Index, bool Expanded);
    bool IsExpanded(const TTreeNode* Node) const { return FExpanded.count(Node) != 0; }

    QModelIndex index(int Row, int Column, const QModelIndex& Parent = {}) const override;
    QModelIndex parent(const QModelIndex& Child) const override;
    int rowCount(const QModelIndex& Parent = {}) const override;
    int columnCount(const QModelIndex& Parent = {}) const override;
    bool hasChildren(const QModelIndex& Parent = {}) const override;
    QVariant data(const QModelIndex& Index, int Role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& Index) const override;

    void TreeChanging() override;
    void TreeChanged() override;
    void NodeRemoving(const TTreeNode* Node) override;
    void NodeRemoved() override;

private:
    const TNodeList& childrenOf(const QModelIndex& Parent) const;
    TArxTree& FTree;
    TImageIndex FImageIndex;
    QList<QIcon> FIcons;
    std::unordered_set<const TTreeNode*> FExpanded;
};

// Sets the width of the view's one column to the widest shown name at its indentation, and
// at least to the view's width, so that a wider name scrolls sideways (measured from the
// texts alone: the icons are not looked up for it).
void FitTreeColumn(QTreeView& View, const TArxTreeModel& Model, const TArxTree& Tree);

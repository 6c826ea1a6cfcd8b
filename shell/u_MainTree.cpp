/*
 * Paints the tree's icons in memory and presents a TArxTree to Qt as a one-column item model. Each
 * valid model index carries its TTreeNode pointer, so the model copies no names and reads text,
 * children and parent from the tree itself. The model registers as the tree's observer, and the
 * tree's notices become Qt's reset and row-removal calls, which must come in begin and end pairs.
 * The set of expanded nodes is shared: it picks the folder icons and tells the column fitting
 * which branches to measure.
 */
#include "shell/u_MainTree.h"

#include "platform/qt/QtText.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTreeView>

#include <algorithm>

// ---- icons ----

namespace {
QPixmap blank() {
    QPixmap pm(16, 16);
    // A new QPixmap has undefined contents, so it must be cleared before anything is drawn on it.
    pm.fill(Qt::transparent);
    return pm;
}

QPixmap folder(bool open) {
    QPixmap pm = blank();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor edge(150, 110, 20), back(235, 190, 70), front(255, 215, 100);
    p.setPen(edge);
    p.setBrush(back);
    p.drawRect(1, 3, 5, 2);  // tab
    p.drawRect(1, 4, 13, 9); // body
    if (open) {
        QPolygon flap;
        flap << QPoint(3, 7) << QPoint(15, 7) << QPoint(13, 13) << QPoint(1, 13);
        p.setBrush(front);
        p.drawPolygon(flap);
    }
    return pm;
}

QPixmap document(const QColor& band, bool mark, bool looseCorner) {
    QPixmap pm = blank();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(90, 90, 90));
    p.setBrush(Qt::white);
    QPolygon page;
    page << QPoint(3, 1) << QPoint(10, 1) << QPoint(13, 4) << QPoint(13, 14) << QPoint(3, 14);
    p.drawPolygon(page);
    p.drawLine(10, 1, 10, 4);
    p.drawLine(10, 4, 13, 4);
    p.fillRect(4, 6, 9, 3, band);
    p.setPen(QColor(160, 160, 160));
    p.drawLine(5, 10, 11, 10);
    p.drawLine(5, 12, 11, 12);
    if (looseCorner) p.fillRect(4, 2, 4, 3, QColor(230, 120, 30));
    if (mark) { // a small disk mark: the entry is overridden by a file on disk
        p.setPen(QColor(20, 110, 20));
        p.setBrush(QColor(60, 190, 60));
        // With a one-pixel pen the outline adds a pixel each way: columns and rows 9 to 15, the
        // last ones of a 16-pixel icon.
        p.drawRect(9, 9, 6, 6);
        p.setPen(Qt::white);
        p.drawLine(11, 11, 13, 11);
    }
    return pm;
}
} // namespace

// The order must match TTreeIcon, because data() uses the icon index directly as a position in
// this list.
QList<QIcon> MakeTreeIcons() {
    return {QIcon(folder(false)), QIcon(folder(true)),
            QIcon(document(QColor(60, 90, 200), false, false)),
            QIcon(document(QColor(60, 90, 200), true, false)),
            QIcon(document(QColor(200, 200, 200), false, true))};
}

// ---- model ----

TArxTreeModel::TArxTreeModel(TArxTree& Tree, TImageIndex ImageIndex, QObject* Parent)
    : QAbstractItemModel(Parent), FTree(Tree), FImageIndex(std::move(ImageIndex)),
      FIcons(MakeTreeIcons()) {
    // The tree keeps a pointer to this model until the destructor clears it, so the tree must
    // outlive the model.
    FTree.SetObserver(this);
}

TArxTreeModel::~TArxTreeModel() {
    FTree.SetObserver(nullptr);
}

TTreeNode* TArxTreeModel::NodeOf(const QModelIndex& Index) const {
    return Index.isValid() ? static_cast<TTreeNode*>(Index.internalPointer()) : nullptr;
}

// Node->Index has to equal the node's position among its siblings, since it becomes the row; a
// null node gives the invalid index, which stands for the root.
QModelIndex TArxTreeModel::IndexOf(const TTreeNode* Node) const {
    if (!Node) return {};
    return createIndex(Node->Index, 0, const_cast<TTreeNode*>(Node));
}

const TNodeList& TArxTreeModel::childrenOf(const QModelIndex& Parent) const {
    const TTreeNode* p = NodeOf(Parent);
    return p ? p->Children : FTree.Roots();
}

// While the tree is updating no index is handed out, in step with rowCount() reporting no rows.
QModelIndex TArxTreeModel::index(int Row, int Column, const QModelIndex& Parent) const {
    if (Column != 0 || Row < 0 || FTree.Updating()) return {};
    const auto& list = childrenOf(Parent);
    if (size_t(Row) >= list.size()) return {};
    return createIndex(Row, 0, list[size_t(Row)]);
}

QModelIndex TArxTreeModel::parent(const QModelIndex& Child) const {
    const TTreeNode* n = NodeOf(Child);
    return n && n->Parent ? IndexOf(n->Parent) : QModelIndex();
}

int TArxTreeModel::rowCount(const QModelIndex& Parent) const {
    if (Parent.column() > 0 || FTree.Updating()) return 0;
    return int(childrenOf(Parent).size());
}

int TArxTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

bool TArxTreeModel::hasChildren(const QModelIndex& Parent) const {
    return rowCount(Parent) > 0;
}

QVariant TArxTreeModel::data(const QModelIndex& Index, int Role) const {
    const TTreeNode* n = NodeOf(Index);
    if (!n) return {};
    switch (Role) {
    case Qt::DisplayRole:
        return ToQString(n->Text);
    case Qt::DecorationRole: {
        const int i = FImageIndex ? FImageIndex(n, IsExpanded(n)) : -1;
        // An icon index outside the list, such as -1, gives an empty value and the row has no
        // icon.
        return i >= 0 && i < FIcons.size() ? QVariant(FIcons[i]) : QVariant();
    }
    default:
        return {};
    }
}

Qt::ItemFlags TArxTreeModel::flags(const QModelIndex& Index) const {
    if (!Index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (NodeOf(Index)->IsFolder()) return f;
    return f | Qt::ItemNeverHasChildren;
}

void TArxTreeModel::SetExpanded(const QModelIndex& Index, bool Expanded) {
    const TTreeNode* n = NodeOf(Index);
    if (!n) return;
    if (Expanded)
        FExpanded.insert(n);
    else
        FExpanded.erase(n);
    // Only the icon role is announced, since the name does not depend on the expanded state.
    emit dataChanged(Index, Index, {Qt::DecorationRole});
}

void TArxTreeModel::TreeChanging() {
    beginResetModel();
}

void TArxTreeModel::TreeChanged() {
    // Cleared before the reset ends, because the pointers may refer to nodes that are gone and
    // views query the model again as soon as it ends.
    FExpanded.clear();
    endResetModel();
}

void TArxTreeModel::NodeRemoving(const TTreeNode* Node) {
    FExpanded.erase(Node);
    // Must run while the node is still in its parent's list, as Qt needs the row it has before
    // removal. A top-level node has a null parent, hence the invalid index.
    beginRemoveRows(IndexOf(Node->Parent), Node->Index, Node->Index);
}

void TArxTreeModel::NodeRemoved() {
    endRemoveRows();
}

// ---- the names' column ----

void FitTreeColumn(QTreeView& View, const TArxTreeModel& Model, const TArxTree& Tree) {
    const QFontMetrics metrics(View.font());
    // Names are Windows-1252 bytes: a name's width is summed from its bytes' advances (the
    // view shapes each name again when it paints; this only has to be quick), and the widest
    // one is measured whole.
    int advance[256];
    for (int b = 0; b < 256; ++b) {
        const char c = char(b);
        const QString ch = ToQString(std::string_view(&c, 1));
        advance[b] = ch.isEmpty() ? 0 : metrics.horizontalAdvance(ch);
    }
    const int indent = View.indentation();
    int widest = 0;
    const TTreeNode* widestNode = nullptr;
    int widestDepth = 0;
    auto walk = [&](auto& self, const TNodeList& List, int Depth) -> void {
        for (const TTreeNode* n : List) {
            int w = Depth * indent;
            // The cast keeps bytes from 128 up from becoming negative subscripts where char is
            // signed.
            for (const char c : n->Text) w += advance[uint8_t(c)];
            if (!widestNode || w > widest) {
                widest = w;
                widestNode = n;
                widestDepth = Depth;
            }
            // Children of a collapsed node are skipped, even those marked expanded themselves.
            if (Model.IsExpanded(n)) self(self, n->Children, Depth + 1);
        }
    };
    walk(walk, Tree.Roots(), View.rootIsDecorated() ? 1 : 0);
    if (widestNode) {
        // What a row adds to its text (icon, margins), from that row as the view lays it out.
        const int text = metrics.horizontalAdvance(ToQString(widestNode->Text));
        const int row = View.sizeHintForIndex(Model.IndexOf(widestNode)).width();
        // For example, with indent 20, depth 2, text 100 and row hint 124, the larger of the
        // summed width and 140 gains 24 for the icon and margins, so at least 164.
        widest = std::max(widest, widestDepth * indent + text) + std::max(0, row - text);
    }
    const int width = std::max(widest, View.viewport()->width());
    if (View.header()->sectionSize(0) != width) View.header()->resizeSection(0, width);
}

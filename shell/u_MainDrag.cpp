// Drag and drop: an entry dragged out of the tree as a file, and files from outside
// dropped onto the tree (recognised, not imported).
#include "archive/u_PakRead.h"
#include "platform/Files.h"
#include "platform/qt/TempFolder.h"
#include "shell/u_Guard.h"
#include "shell/u_Main.h"
#include "shell/u_MainTree.h"

#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <cstdlib>
#include <stdexcept>
#include <sys/stat.h>

namespace {
// Which file on disk a name stands for; an empty identity for none.
struct TFileIdentity {
    dev_t Device = 0;
    ino_t Inode = 0;
    bool Exists = false;
    bool operator==(const TFileIdentity&) const = default;
};

TFileIdentity identityOf(const std::string& File) {
    struct stat st {};
    if (::lstat(File.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return {st.st_dev, st.st_ino, true};
}

bool offersFiles(const QMimeData* Data) {
    if (!Data || !Data->hasUrls()) return false;
    for (const QUrl& url : Data->urls())
        if (url.isLocalFile()) return true;
    return false;
}
} // namespace

bool TfntVorkul::filterTreeEvent(QEvent* Event) {
    switch (Event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(Event);
        if (Event->type() == QEvent::MouseButtonPress) {
            const QPoint pos = e->position().toPoint();
            Guard([&] { tvDirMouseDown(pos); });
        }
        // The right button only opens the popup menu, which acts on the selected node: the
        // view does not select the row under it.
        return e->button() == Qt::RightButton;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(Event);
        const bool wasDragging = FDragNode != nullptr;
        Guard([&] { tvDirMouseMove(e->position().toPoint(), e->buttons()); });
        return !wasDragging && FDragNode != nullptr; // the view does not drag-select too
    }
    case QEvent::Resize:
        // The names' column spans the panel at least, so a row is pressed anywhere across it.
        if (FTreeFit) FTreeFit->start();
        return false;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* e = static_cast<QDragMoveEvent*>(Event);
        Qt::DropAction effect = Qt::IgnoreAction;
        if (offersFiles(e->mimeData()))
            Guard([&] { effect = ImportFileGetDropEffect(e->position().toPoint()); });
        // A drag enters anywhere over the tree, so that the moves over nodes are seen.
        if (Event->type() == QEvent::DragEnter && offersFiles(e->mimeData())) {
            e->setDropAction(Qt::CopyAction);
            e->accept();
        } else if (effect == Qt::CopyAction) {
            e->setDropAction(Qt::CopyAction);
            e->accept();
        } else {
            e->ignore();
        }
        return true;
    }
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(Event);
        Qt::DropAction effect = Qt::IgnoreAction;
        if (offersFiles(e->mimeData()))
            Guard([&] { effect = ImportFileDrop(e->position().toPoint()); });
        if (effect == Qt::CopyAction) {
            e->setDropAction(Qt::CopyAction);
            e->accept();
        } else {
            e->ignore();
        }
        return true;
    }
    default:
        return false;
    }
}

void TfntVorkul::tvDirMouseMove(const QPoint& Pos, Qt::MouseButtons Buttons) {
    TreeTakesKeys();
    if (FDragging || FWorking || !(Buttons & Qt::LeftButton)) return;
    const QPoint d = Pos - FDragStart;
    if (std::abs(d.x()) < 10 && std::abs(d.y()) < 10) return;
    TTreeNode* node = SelectedNode();
    if (!node || node->IsFolder()) return;
    startDrag(node);
}

void TfntVorkul::startDrag(TTreeNode* Node) {
    FDragNode = Node;
    const auto file = GuardedPath(RunTempFolder(), Node->Text);
    if (!file)
        throw std::runtime_error("The entry " + Node->Text +
                                 " has a name that cannot be written as a file.");
    FDragFile = file->string();
    // Qt hands files over by name when the drag starts and cannot ask for them at the
    // drop, so the entry is written now.
    try {
        SaveNodeToFile(FDragFile, Node);
    } catch (...) {
        std::remove(FDragFile.c_str()); // what the failed write left
        throw;
    }
    const TFileIdentity written = identityOf(FDragFile);

    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(QString::fromStdString(FDragFile))});
    auto* drag = new QDrag(tvDir);
    drag->setMimeData(data);
    FDragging = true;
    try {
        ExecDrag(drag);
    } catch (...) {
        FDragging = false;
        if (written.Exists && identityOf(FDragFile) == written) std::remove(FDragFile.c_str());
        throw;
    }
    FDragging = false;
    // Only the file this drag wrote goes: a target that copied it leaves it here, one
    // that moved it took it away (a file of the same name made since is not ours).
    if (written.Exists && identityOf(FDragFile) == written) std::remove(FDragFile.c_str());
}

Qt::DropAction TfntVorkul::ExecDrag(QDrag* Drag) {
    // Move is what the drag asks for; a target that can only copy may still take the file
    // (the file left here is removed afterwards). Qt deletes the drag when it has ended.
    return Drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

Qt::DropAction TfntVorkul::ImportFileGetDropEffect(const QPoint& Pos) const {
    return TreeModel->NodeOf(tvDir->indexAt(Pos)) ? Qt::CopyAction : Qt::IgnoreAction;
}

Qt::DropAction TfntVorkul::ImportFileDrop(const QPoint& Pos) {
    TTreeNode* node = TreeModel->NodeOf(tvDir->indexAt(Pos));
    if (node && !node->IsFolder()) node = node->Parent;
    if (!node) return Qt::IgnoreAction;
    // Shown once the drop has ended, so the program that dragged is not kept waiting.
    QTimer::singleShot(0, this, [] { ShowMessage("Not implemented yet"); });
    return Qt::CopyAction;
}

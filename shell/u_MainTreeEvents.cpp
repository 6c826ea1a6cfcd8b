// The archive tree's events: icons, order, deletion, mouse press and double-click.
#include "archive/u_Pak.h"
#include "archive/u_PakRead.h"
#include "platform/Files.h"
#include "platform/qt/QtText.h"
#include "platform/qt/TempFolder.h"
#include "scene/u_OglView.h"
#include "shell/u_Guard.h"
#include "shell/u_Main.h"
#include "shell/u_MainTree.h"

#include <QTreeView>
#include <stdexcept>

int TreeImageIndex(const TTreeNode* Node, bool Expanded) {
    if (!Node) return -1;
    if (Node->IsFolder()) return Expanded ? tiFolderOpen : tiFolderClosed;
    if (Node->Data->FPakFile.empty()) return tiLooseFile;
    // Asked at every repaint, so the icon follows the disk.
    return UserFileOf(GetNodePath(Node)) ? tiPakEntryOverridden : tiPakEntry;
}

int TfntVorkul::tvDirGetImageIndex(const TTreeNode* Node) const {
    return TreeImageIndex(Node, TreeModel->IsExpanded(Node));
}

int TfntVorkul::tvDirCompare(const TTreeNode* Node1, const TTreeNode* Node2) {
    return CompareTreeNodes(Node1, Node2) < 0 ? -1 : 1;
}

void TfntVorkul::tvDirDeletion(TTreeNode* Node) {
    if (Node) Node->Data.reset();
}

void TfntVorkul::TreeTakesKeys() {
    F3DFocus = false;
    if (pnlOgl && tvDir && focusWidget() == pnlOgl) tvDir->setFocus();
}

void TfntVorkul::tvDirMouseDown(const QPoint& Pos) {
    TreeTakesKeys();
    FDragStart = Pos;
    FDragNode = nullptr;
}

void TfntVorkul::tvDirDblClick() {
    TTreeNode* node = SelectedNode();
    if (!node || node->IsFolder()) return;
    const std::string path = GetNodePath(node);
    // Without a game folder the entry opens from the run's temporary folder, so that no
    // file outside the archives becomes a user file.
    const bool game = !ArxDir.empty();
    const std::string base = game ? ArxDir : RunTempFolder() + "open/";
    std::string target;
    if (const auto existing = ResolveCaseless(base, path)) {
        target = existing->string(); // the copy on disk takes precedence; it is not rewritten
    } else {
        const auto guarded = GuardedPath(base, path);
        if (!guarded)
            throw std::runtime_error("The entry " + path + " has a name that cannot be written" +
                                     (game ? " under the game folder." : " as a file."));
        CreateParentFolders(*guarded);
        SaveNodeToFile(guarded->string(), node);
        target = guarded->string();
    }
    IShellOpener& opener = FOptions.Opener ? *FOptions.Opener : DesktopOpener();
    // When the desktop has no program for the file, the user is told (as Windows-1252 text,
    // as every message is).
    if (!opener.Open(target))
        ShowMessage("No program could open " + FromQString(QString::fromStdString(target)) + ".");
}

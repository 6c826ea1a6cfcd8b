// The tree's popup menu: "Delete user file" and "Extract All data".
#include "archive/u_PakExtract.h"
#include "archive/u_PakRead.h"
#include "platform/Files.h"
#include "platform/qt/FolderDialog.h"
#include "platform/qt/QtText.h"
#include "shell/u_Guard.h"
#include "shell/u_Main.h"
#include "shell/u_Wait.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QSignalBlocker>
#include <QTreeView>
#include <algorithm>
#include <memory>

namespace {
// The loose copy of a file node under the game folder, when there is one.
std::optional<fs::path> userFileOf(const TTreeNode* Node) {
    if (!Node || Node->IsFolder()) return std::nullopt;
    const std::string path = GetNodePath(Node);
    if (ArxDir.empty() || !GuardedPath(ArxDir, path)) return std::nullopt; // only in the game
    return UserFileOf(path);
}
} // namespace

void TfntVorkul::popoTVPopup() {
    mnuDeleteUserFile->setVisible(userFileOf(SelectedNode()).has_value());
}

void TfntVorkul::mnuDeleteUserFileClick() {
    TTreeNode* node = SelectedNode();
    const auto file = userFileOf(node);
    if (!file) return;
    // Shown as Windows-1252, as every message is.
    const std::string shown = FromQString(QString::fromStdString(file->string()));
    if (!AskQuestion("Move " + shown + " to the trash?")) return;
    ITrash& trash = FOptions.Trash ? *FOptions.Trash : DesktopTrash();
    // The file stays where it is when it cannot go to the trash; the user is told.
    if (!trash.MoveToTrash(file->string())) {
        std::string text = "Unable to move " + shown + " to the trash.";
        if (const std::string why = trash.LastError(); !why.empty())
            text += "\r\n" + FromQString(QString::fromStdString(why));
        ShowMessage(text);
    }
    tvDir->viewport()->update(); // the icon follows the disk
    std::error_code ec;
    if (node->Data->FPakFile.empty() && !fs::exists(*file, ec)) {
        // No archive holds the file: nothing is left to show, and its node goes. Its folder
        // is selected (and shown) first, so the selection does not move on by itself.
        TTreeNode* folder = node->Parent;
        if (folder) {
            SelectNode(folder);
        } else {
            const QSignalBlocker block(tvDir->selectionModel());
            tvDir->setCurrentIndex(QModelIndex());
        }
        RemoveFileNode(FArxTree, node);
        if (!folder) tvDirChange(nullptr);
        return;
    }
    tvDirChange(node);
}

void TfntVorkul::mnuExtractAllClick() {
    if (FWorking) return;
    TQtFolderDialog qtDialog(this);
    IFolderDialog& dialog = FOptions.FolderDialog ? *FOptions.FolderDialog : qtDialog;
    std::string folder = ArxDir;
    if (!dialog.Execute("Extract where ?", folder)) return;
    std::string target = folder;
    if (target.empty() || target.back() != '/') target += '/';
    // Names in the error list are Windows-1252, as the message box shows them.
    const std::string shownTarget = FromQString(QString::fromStdString(target));
    std::string errors;
    TTreeNode* first = FArxTree.FirstNode();
    if (!first) return;

    RunWork([&] {
        TfntWait wait(this);
        wait.FMax = int(std::min<size_t>(FArxTree.Count(), size_t(INT32_MAX)));
        wait.show();
        ProcessMessages();
        TExtractHooks hooks;
        hooks.Progress = [&](int Step) { wait.SetProgress(Step); };
        hooks.File = [&](const TTreeNode* File) {
            wait.SetCaption(File->Text);
            ProcessMessages();
        };
        for (std::string shown : ExtractTree(first, target, hooks)) {
            std::replace(shown.begin(), shown.end(), '\\', '/');
            errors += "Bug with this file : " + shownTarget + shown + "\r\n";
        }
        if (!errors.empty()) ShowMessage(errors);
    });
}

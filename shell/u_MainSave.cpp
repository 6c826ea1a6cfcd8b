// Saving the shown script: "Save to file ..." writes its own lines as an .asl file (by
// default into its own folder under the game folder); "Compress to Pak ..." writes them into
// an archive and reads that archive into the tree again, which keeps its expanded folders
// and its selection.
#include "archive/u_Pak.h"
#include "platform/Files.h"
#include "platform/Text1252.h"
#include "platform/qt/FolderDialog.h"
#include "script/u_ScriptSave.h"
#include "script/u_ScriptView.h"
#include "shell/u_Guard.h"
#include "shell/u_Main.h"
#include "shell/u_MainEdit.h"
#include "shell/u_MainTree.h"
#include "shell/u_Wait.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QSignalBlocker>
#include <QTreeView>

namespace {

// The pressed picture of a toolbar image while a command runs (the normal one after, an
// error passing included).
struct TPressedImage {
    QLabel* Image;
    explicit TPressedImage(QLabel* I) : Image(I) { ShowToolImagePressed(Image, true); }
    ~TPressedImage() { ShowToolImagePressed(Image, false); }
};

void makeFolder(const std::string& Folder) {
    if (Folder.empty()) return;
    std::error_code ec;
    fs::create_directories(Folder, ec);
    if (ec) throw std::runtime_error("Unable to create directory " + Folder + ". " + ec.message());
}

// Folders in the order a walk meets them (parents first).
std::vector<TTreeNode*> foldersOf(const TArxTree& Tree) {
    std::vector<TTreeNode*> all, stack(Tree.Roots().rbegin(), Tree.Roots().rend());
    while (!stack.empty()) {
        TTreeNode* n = stack.back();
        stack.pop_back();
        if (!n->IsFolder()) continue;
        all.push_back(n);
        for (auto it = n->Children.rbegin(); it != n->Children.rend(); ++it) stack.push_back(*it);
    }
    return all;
}

} // namespace

void TfntVorkul::imgSaveClick() {
    // Only a script shown on the Script page is saved (never a bare model entry).
    if (!FScript || !FScript->FNode || FScript->FScriptName.empty()) return;
    TPressedImage pressed(imgSave);
    TSaveDialogOptions o;
    o.ConfirmOverwrite = true;
    o.DefaultExt = "asl";
    o.Title = "Save to file";
    o.Filter = "Script files|*.asl";
    if (!ArxDir.empty()) {
        o.InitialDir = ScriptSaveFolder(*FScript, ArxDir);
        makeFolder(o.InitialDir); // also when the user then cancels
    }
    // Without a game folder nothing is made before the user confirms.
    if (o.InitialDir.empty()) o.InitialDir = HomeFolder();
    o.FileName = Cp1252ToUtf8(ScriptFileName(*FScript)); // its name on disk
    TQtSaveDialog qtDialog(this);
    ISaveDialog& dialog = FOptions.SaveDialog ? *FOptions.SaveDialog : qtDialog;
    std::string file;
    if (!dialog.Execute(o, file)) return;
    SaveScriptToFile(*FScript, file);
    tvDir->viewport()->update(); // the entry's icon follows its new file
}

void TfntVorkul::imgPakClick() {
    if (!FScript || !FScript->FNode || FScript->FScriptName.empty() || FWorking) return;
    TPressedImage pressed(imgPak);
    TSaveDialogOptions o;
    o.ConfirmOverwrite = false; // the archive is extended, not replaced
    o.DefaultExt = "pak";
    o.Title = "Save to pak";
    o.Filter = "pak files|*.pak";
    // The archive that holds the script, where it is; a script only on disk starts in the
    // game folder. Nothing is made before the user confirms.
    const TArxNode* data = FScript->FNode->Data.get();
    if (data && !data->FPakFile.empty()) {
        const fs::path pak = fs::absolute(data->FPakFile);
        o.InitialDir = pak.parent_path().string();
        o.FileName = pak.filename().string(); // a disk name already
    } else {
        o.InitialDir = ArxDir.empty() ? HomeFolder() : BaseFolder(ArxDir).string();
    }
    TQtSaveDialog qtDialog(this);
    ISaveDialog& dialog = FOptions.SaveDialog ? *FOptions.SaveDialog : qtDialog;
    std::string file;
    if (!dialog.Execute(o, file)) return;

    TScriptObj* script = FScript;
    RunWork([&] {
        TfntWait wait; // without owner
        wait.SetCaption("Save data");
        wait.imgGo->hide();
        wait.show();
        ProcessMessages();
        // What the reload's model reset forgets: the expanded folders and the selection.
        std::vector<TTreeNode*> expanded;
        for (TTreeNode* n : foldersOf(FArxTree))
            if (TreeModel->IsExpanded(n)) expanded.push_back(n);
        TTreeNode* selected = SelectedNode();
        struct TRestore {
            TfntVorkul& W;
            const std::vector<TTreeNode*>& Expanded;
            TTreeNode* Selected;
            ~TRestore() {
                for (TTreeNode* n : Expanded) W.tvDir->expand(W.TreeModel->IndexOf(n));
                if (!Selected) return;
                const QModelIndex index = W.TreeModel->IndexOf(Selected);
                {
                    // The same entry stays selected: nothing is shown again.
                    const QSignalBlocker block(W.tvDir->selectionModel());
                    W.tvDir->selectionModel()->setCurrentIndex(index,
                                                               QItemSelectionModel::ClearAndSelect);
                }
                W.tvDir->scrollTo(index);
                W.tvDir->viewport()->update();
                if (W.SelectedNode() == Selected) W.FSelectionPending = false;
            }
        } restore{*this, expanded, selected};
        // The rows may stand for other lines after the archive is read again.
        Memo->DropSelection();
        Memo->Repaint();
        SaveScriptToPak(*script, file, FArxTree, &wait);
    });
}

// The dispatch of a tree selection to the pages, the page change, and the Image and Sound
// pages' commands.
#include "archive/u_Pak.h"
#include "archive/u_PakPicture.h"
#include "archive/u_PakRead.h"
#include "archive/u_Stream.h"
#include "platform/Files.h"
#include "platform/Text1252.h"
#include "platform/qt/QtText.h"
#include "platform/qt/TempFolder.h"
#include "scene/u_Camera.h"
#include "scene/u_Level.h"
#include "scene/u_OglView.h"
#include "scene/u_Texture.h"
#include "script/u_Script.h"
#include "script/u_ScriptView.h"
#include "shell/u_Guard.h"
#include "shell/u_Hint.h"
#include "shell/u_Main.h"
#include "shell/u_MainTree.h"

#include <QAction>
#include <QLabel>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <system_error>

std::string DispatchExtension(const std::string& NodeText) {
    const size_t dot = NodeText.find('.');
    return UpperCase(dot == std::string::npos ? NodeText : NodeText.substr(dot + 1));
}

// ---- selection ----

void TfntVorkul::onCurrentChanged(const QModelIndex& Current) {
    if (FWorking) { // shown once the work returns
        FSelectionPending = true;
        return;
    }
    tvDirChange(TreeModel->NodeOf(Current));
}

void TfntVorkul::SelectNode(TTreeNode* Node) {
    const QModelIndex index = TreeModel->IndexOf(Node);
    if (index.isValid()) tvDir->scrollTo(index);
    tvDir->setCurrentIndex(index);
}

TTreeNode* TfntVorkul::SelectedNode() const {
    return TreeModel->NodeOf(tvDir->currentIndex());
}

int TfntVorkul::ActivePage() const {
    return nbView->currentIndex();
}

bool TfntVorkul::TabVisible(int Page) const {
    return nbView->isTabVisible(Page);
}

// ---- tvDirChange ----

void TfntVorkul::tvDirChange(TTreeNode* Node) {
    Guard([&] { dispatch(Node); });
}

void TfntVorkul::stopSound() {
    if (mpWav->Player.FileName.empty()) return;
    mpWav->Player.Stop();
    mpWav->Player.Close();
    std::error_code ec;
    fs::remove(fs::path(mpWav->Player.FileName), ec);
    mpWav->Player.FileName.clear();
}

void TfntVorkul::dispatch(TTreeNode* Node) {
    // The head: what the previous selection showed is reset.
    stopSound();                      // 1
    if (FKeepHistory) ClearHistory(); // 2
    ClearShownScript();               // 3
    FScriptFromLevel = false;
    ClearScriptRows();   // 4
    ClearLevel();        // 5
    ClearTextureCache(); // 6
    FPageSet = pmInfo;   // 7
    FDefaultPage = 0;
    FRememberedPage = ActivePage();
    lblInfo->clear();

    if (Node && !Node->IsFolder()) {
        try {
            const std::string ext = DispatchExtension(Node->Text);
            if (ext == "JPG")
                ShowBitmap(LoadJpegNode(Node));
            else if (ext == "BMP")
                ShowBitmap(LoadBmpNode(Node));
            else if (ext == "TGA")
                ShowTga(Node);
            else if (ext == "ASL")
                ShowScript(Node);
            else if (ext == "WAV")
                ShowSound(Node);
            else if (ext == "FTL")
                ShowModel(Node);
            else if (ext == "DLF" || ext == "LLF" || ext == "FTS")
                ShowLevel(Node);
        } catch (...) {
            // A selection whose read fails shows only "Info" (and the error), and the Info
            // page says what failed.
            FPageSet = pmInfo;
            FDefaultPage = 0;
            ShowInfo("Cannot show " + GetNodePath(Node) + ": " +
                     ExceptionText(std::current_exception()));
            applyPages();
            throw;
        }
    }
    applyPages();
}

// The tail: tab visibility, the active page, the page change.
void TfntVorkul::applyPages() {
    bool show[5] = {};
    show[pgInfo] = FPageSet & pmInfo;
    show[pgImage] = FPageSet & pmImage;
    show[pgScript] = FScriptPageReady && (FPageSet & pmScript);
    show[pg3D] = (F3DModelReady && (FPageSet & pmModel)) || (F3DLevelReady && (FPageSet & pmLevel));
    show[pgSound] = FPageSet & pmSound;

    static constexpr int pageOfDefault[6] = {pgInfo, pgImage, pgScript, pg3D, pgSound, pg3D};
    int target = pageOfDefault[FDefaultPage];
    if (FRememberedPage != pgInfo && FRememberedPage >= 0 && FRememberedPage < 5 &&
        show[FRememberedPage])
        target = FRememberedPage;
    if (!lblInfo->text().isEmpty()) target = pgInfo; // what the Info page says comes first
    if (!show[target]) { // the default page's content is not part of this build yet
        target = pgInfo;
        for (int p = pgImage; p <= pgSound; ++p)
            if (show[p]) {
                target = p;
                break;
            }
    }

    FInTail = true;
    struct TReset {
        bool& f;
        ~TReset() { f = false; }
    } reset{FInTail};
    nbView->setTabVisible(target, true);
    nbView->setCurrentIndex(target);
    for (int p = 0; p < 5; ++p)
        if (p != target) nbView->setTabVisible(p, show[p]);
    pnlZapLevel->setVisible(F3DLevelReady && (FPageSet & pmLevel));
    nbView->setCurrentIndex(target);
    FInTail = false;
    PageChanged();
    // A selection in the tree, by a click or by keys, leaves the wheel and the arrow keys
    // with the tree, also when it brings the 3D page to the front: the camera takes them
    // from a press or a move on its panel, or from the user's own change to its page.
    TreeTakesKeys();
}

// Resets that the script engine, the 3D scene, the history and the hint window fill in.
void TfntVorkul::ClearScriptRows() { // Memo's row count := 0
    if (Memo) Memo->SetRowCount(0);
}
void TfntVorkul::ClearLevel() {
    if (FLevel) FLevel->Clear();
}
void TfntVorkul::FreeHintWindow() {
    FreeHint();
}

// A level's script stays with its level; otherwise the shown model is emptied.
void TfntVorkul::ClearShownScript() {
    if (FScriptFromLevel || !FScript) {
        FScript = new TScriptObj;
        FScript->FTree = &FArxTree;
        FScript->FMemo = Memo;
    } else if (FScript->FObj) {
        FScript->FObj->Clear();
    }
}

void TfntVorkul::ClearTextureCache() {
    TexProvider.Clear();
}

// ---- the dispatch's steps ----

void TfntVorkul::ShowBitmap(std::unique_ptr<TBitmap> Bitmap) {
    if (!Bitmap) return;
    if (mnuNegatif->isChecked()) ApplyNegative(*Bitmap);
    // The transparent colour is black (TImageView keys black out).
    img->SetPicture(std::move(*Bitmap));
    FPageSet |= pmImage;
    FDefaultPage = 1;
}

// The TGA reader gives an empty picture for a header it does not take: the Info page says so
// instead of an empty Image page.
void TfntVorkul::ShowTga(TTreeNode* Node) {
    std::unique_ptr<TBitmap> picture = LoadTgaNode(Node);
    if (picture && picture->Empty()) {
        ShowInfo("Nothing to show for " + GetNodePath(Node) +
                 ": it is not a TGA picture that can be read (true colour of 16, 24 or 32 bits, "
                 "uncompressed or run-length encoded, of a size its bytes can fill).");
        return;
    }
    ShowBitmap(std::move(picture));
}

void TfntVorkul::ShowScript(TTreeNode* Node) {
    ClearScriptRows();
    FScript->LoadScript(Node, nullptr, true, true);
    const std::string path = GetNodePath(Node);
    const std::string icon = path.substr(0, path.size() >= 4 ? path.size() - 4 : 0) + "[icon].bmp";
    if (NodeExists(FArxTree, icon)) ShowBitmap(LoadBmpNode(FindNode(FArxTree, icon)));
    // The script's model on the 3D page, the camera two units in front of its centre.
    if (LoadScriptModel()) {
        if (pnlOgl) pnlOgl->RestartAnimation();
        FPageSet |= pmModel;
    }
    FPageSet |= pmScript;
    FDefaultPage = 2;
    UpdateHeritageImage();
    UpdateDebugButtons();
}

void TfntVorkul::ShowSound(TTreeNode* Node) {
    const std::string file = RunTempFolder() + "Vorkul.Wav";
    SaveNodeToFile(file, Node);
    mpWav->Player.FileName = file;
    mpWav->Player.Open();
    FPageSet |= pmSound;
    FDefaultPage = 4;
}

void TfntVorkul::ShowModel(TTreeNode* Node) {
    // Variables and animations emptied, no script name (the model is looked for by the
    // entry's own path), FScriptPath := the entry's path, the model loaded. The animation
    // list comes with the 3D page's controls.
    SetModelEntry(*FScript, Node);
    LoadScriptModel();
    FillAnimationList(std::string());
    if (pnlOgl) pnlOgl->RestartAnimation();
    FDefaultPage = 3;
    // An entry that does not hold the whole of a model says so on the Info page; the 3D page
    // comes only when there are faces to show.
    const T3DObject& model = *FScript->FObj;
    if (!model.FReadFault.empty()) {
        ShowInfo("Nothing to show for " + GetNodePath(Node) + ": " + model.FReadFault + ".");
        if (model.FFaces.empty()) return;
    }
    FPageSet |= pmModel;
}

std::string LevelName(const std::string& EntryPath) {
    // The name of the folder that holds the entry.
    const size_t last = EntryPath.rfind('\\');
    if (last == std::string::npos) return std::string();
    const std::string folder = EntryPath.substr(0, last);
    const size_t bs = folder.rfind('\\');
    return bs == std::string::npos ? folder : folder.substr(bs + 1);
}

void TfntVorkul::ShowLevel(TTreeNode* Node) {
    const std::string name = LevelName(GetNodePath(Node));
    const std::string dlfPath = "GRAPH\\levels\\" + name + "\\" + name + ".DLF";
    const std::string llfPath = "GRAPH\\levels\\" + name + "\\" + name + ".LLF";
    const std::string ftsPath = "GAME\\GRAPH\\Levels\\" + name + "\\fast.FTS";
    TTreeNode* dlf = FindNodeExact(FArxTree, dlfPath);
    TTreeNode* llf = FindNodeExact(FArxTree, llfPath);
    TTreeNode* fts = FindNode(FArxTree, ftsPath);
    if (!dlf || !llf || !fts) {
        // The Info page names the files the level lacks.
        std::vector<std::string> missing;
        if (!dlf) missing.push_back(dlfPath);
        if (!llf) missing.push_back(llfPath);
        if (!fts) missing.push_back(ftsPath);
        std::string list = missing[0];
        for (size_t i = 1; i < missing.size(); ++i)
            list += (i + 1 == missing.size() ? " and " : ", ") + missing[i];
        ShowInfo("The level " + name + " cannot be shown: " + list +
                 (missing.size() == 1 ? " is" : " are") + " missing.");
        return;
    }
    if (!FLevel) return;
    if (FPSTimer) FPSTimer->stop();
    TMemoryStream dlfData, llfData, ftsData;
    LoadNodeData(dlfData, dlf);
    LoadNodeDataRaw(llfData, llf); // the loader explodes it itself
    LoadNodeData(ftsData, fts);
    const uint32_t start = TickCount();
    LoadArxLevel(dlfData, llfData, ftsData, *FLevel, FArxTree);
    FCaptionText = std::to_string(TickCount() - start) + " ms ";
    FillObjectList();
    if (Camera) AimFirstView(*Camera, *FLevel);
    if (pnlOgl) pnlOgl->RestartAnimation();
    FPageSet |= pmLevel;
    FDefaultPage = 5;
}

void TfntVorkul::ShowInfo(const std::string& Text) {
    lblInfo->setText(ToQString(Text));
}

// ---- PageChanged ----

void TfntVorkul::nbViewChange(int) {
    if (!FInTail) PageChanged();
}

void TfntVorkul::PageChanged() {
    FreeHintWindow(); // 1
    const int page = ActivePage();
    F3DFocus = page == pg3D; // 2
    if (page == pgScript)    // 3
        timerBlink->start();
    else
        timerBlink->stop();
    if (page != pg3D) {                         // 4
        if (pnlOgl) pnlOgl->OnPageShown(false); // FPSTimer stops
        setWindowTitle(ToQString(FCaptionText));
        return;
    }
    RefillAnimationList();                 // 5
    if (pnlOgl) pnlOgl->OnPageShown(true); // FPSTimer runs; each frame asks for the next
}

// ---- Image page ----

void TfntVorkul::mnuNegatifClick() {
    mnuNegatif->setChecked(!mnuNegatif->isChecked());
    TBitmap copy = img->Picture();
    ApplyNegative(copy);
    img->SetPicture(std::move(copy));
}

void TfntVorkul::mnuTransparentClick() {
    img->SetTransparent(!img->Transparent());
    mnuTransparent->setChecked(img->Transparent());
}

// ---- Sound page ----

void TfntVorkul::mpWavClick(TMPBtnType Button, bool& DoDefault) {
    if (Button != TMPBtnType::btStop) return;
    // Stop rewinds: the next Play starts from the beginning.
    DoDefault = false;
    mpWav->Player.Stop();
    mpWav->Player.Seek(0);
}

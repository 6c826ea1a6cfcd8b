#pragma once
// The main window: start-up and closing, the archive tree and its events, the dispatch of
// a selected entry to the pages, and the Info, Image and Sound pages.
#include "archive/u_Pak.h"
#include "archive/u_PakTree.h"
#include "platform/qt/ShellServices.h"
#include "shell/u_MainPages.h"

#include <QMainWindow>
#include <QPoint>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QKeyEvent;
class QLabel;
class QMouseEvent;
class QToolButton;
class QWheelEvent;
class QMenu;
class QModelIndex;
class QDrag;
class QSplitter;
class QTabWidget;
class QTimer;
class QTreeView;
class TArxTreeModel;
class TArx_Level;
class TScriptObj;
struct TSoundVersion;
class TScriptView;
class ISaveDialog;
class IInputQuery;
struct TEditState;

// Pages of nbView, in their order.
enum TPageIndex { pgInfo = 0, pgImage = 1, pgScript = 2, pg3D = 3, pgSound = 4 };

// Members of one dispatch's page set.
enum TPageMember : unsigned {
    pmInfo = 1,
    pmImage = 2,
    pmScript = 4,
    pmModel = 8,
    pmSound = 16,
    pmLevel = 32,
};

// How the window starts; tests leave out what their platform lacks.
struct TStartOptions {
    bool ProbeOpenGL = true;               // step 1: the program ends when OpenGL cannot be used
    bool StartSound = true;                // steps 2 and 3
    IShellOpener* Opener = nullptr;        // none: the desktop's handler
    ITrash* Trash = nullptr;               // none: the freedesktop trash
    IFolderDialog* FolderDialog = nullptr; // none: the Qt folder dialog
    const TSoundVersion* SoundVersion = nullptr; // none: the version the library reports
    ISaveDialog* SaveDialog = nullptr;     // none: the Qt save dialog
    IInputQuery* InputQuery = nullptr;     // none: the Qt input dialog
};

// The version text of the build: four numbers joined by ".".
std::string GetVersionString();
// "Vorkul Viewer for Arx Fatalis. " + the version.
std::string MainCaption();
// The language of a game folder's cfg.ini: [LANGUAGE] string without its first and last
// characters; empty without a game folder, when the file, the section or the key is
// missing, or when the value is shorter than three characters.
std::string ReadGameLanguage(const std::string& GameDir);
// The extension the dispatch compares: the text after the first ".", the whole text
// without one, upper-cased.
std::string DispatchExtension(const std::string& NodeText);
// The level that a DLF, LLF or FTS entry belongs to: the name of the folder that holds it.
std::string LevelName(const std::string& EntryPath);
// The names of a level's objects as the 3D page lists them: ASCII case-insensitive, equal
// names in the level's order.
std::vector<std::string> SortedObjectNames(const TArx_Level& Level);
// The icon index of a node (folders by their expanded state).
int TreeImageIndex(const TTreeNode* Node, bool Expanded);

// A position the history goes back or forward to.
class TPredInfo {
public:
    uint8_t Kind = 2;          // 1: on the "Script" page with the script view's rows; 2: any other
    TTreeNode* Node = nullptr; // the node selected then (not owned)
    int ItemIndex = 0;         // the script view's caret row (kind 1)
    int TopIndex = 0;          // the script view's first visible row (kind 1)
    QWidget* Page = nullptr;   // the page active then (not owned)
};
using TPredList = std::vector<std::unique_ptr<TPredInfo>>; // head (newest) at index 0

class TfntVorkul : public QMainWindow {
    Q_OBJECT
public:
    explicit TfntVorkul(const TStartOptions& Options = {}, QWidget* Parent = nullptr);
    ~TfntVorkul() override;

    // ---- tree events ----
    void tvDirChange(TTreeNode* Node);
    int tvDirGetImageIndex(const TTreeNode* Node) const;
    int tvDirGetSelectedIndex(const TTreeNode* Node) const { return tvDirGetImageIndex(Node); }
    static int tvDirCompare(const TTreeNode* Node1, const TTreeNode* Node2);
    void tvDirDeletion(TTreeNode* Node);
    void tvDirMouseDown(const QPoint& Pos);
    void tvDirDblClick();
    void tvDirMouseMove(const QPoint& Pos, Qt::MouseButtons Buttons);
    // ---- the tree's popup menu ----
    void popoTVPopup();
    void mnuDeleteUserFileClick();
    void mnuExtractAllClick();
    // ---- drag and drop ----
    // Effect for files from outside over the tree at Pos (viewport coordinates).
    Qt::DropAction ImportFileGetDropEffect(const QPoint& Pos) const;
    Qt::DropAction ImportFileDrop(const QPoint& Pos);
    const std::string& DragFile() const { return FDragFile; }
    TTreeNode* DragNode() const { return FDragNode; }
    bool Dragging() const { return FDragging; }

    // Long work that lets pending events run (extraction, reload, a script run): a tree
    // selection or a window close that arrives meanwhile waits until the work returns, and
    // no second work starts (false then). Errors of the work pass on after the deferred
    // steps are done.
    bool RunWork(const std::function<void()>& Work);
    bool Working() const { return FWorking; }
    // ---- pages ----
    void PageChanged();
    void nbViewChange(int Index);
    void mnuNegatifClick();
    void mnuTransparentClick();
    void mpWavClick(TMPBtnType Button, bool& DoDefault);
    void FormResize();

    // ---- the debugger and its toolbar (u_MainDebug.cpp) ----
    bool RunScript(int RunToLine);
    void ExecuteLine(); // one step
    void ResetExecution();
    void ToggleBreakPoint();
    void UpdateDebugButtons();
    void UpdateHeritageImage();
    void imgF9Click();
    void imgPauseClick();
    void imgStepClick();
    void imgF4Click();
    void imgF5Click();
    void imgF6Click();
    void imgF2Click();
    void imgHeritageClick();
    void mnuF4Click();
    void mnuF5Click();
    void mnuF6Click();
    // The debugger's keys in the script view (F9, F8, F4, F5, F6, Ctrl+F2); true: handled.
    bool DebugKeyDown(int Key, Qt::KeyboardModifiers Modifiers);
    // The picture an image shows now (its hidden source picture's name).
    std::string PictureOf(const QLabel* Image) const;

    // ---- navigation history ----
    void PushPred();
    void PushNext();
    void ClearNext();
    void RestorePosition(const TPredInfo& Entry);
    void imgPred_OnClick(); // Back
    void imgNext_OnClick(); // Forward
    void StepHistory(TPredList& From, QLabel* On, QLabel* Off, void (TfntVorkul::*Keep)());
    void TeleportTo(QAction* Sender);
    // A selection made by the program: the history stays (the dispatch runs).
    void ProgramSelect(TTreeNode* Node);
    const TPredList& PredList() const { return FPredList; }
    const TPredList& NextList() const { return FNextList; }

    // ---- the script editor, the Script page's menus and find, saving scripts ----
    // (u_MainEdit.cpp, u_MainSave.cpp)
    bool MemoKeyDown(QKeyEvent* Event); // true: the key was the editor's
    void MemoTextInput(const QString& Text); // committed by the input method: typed
    void CopySelection();
    void CutSelection();
    void PasteClipboard();
    void popScriptPopup();
    void mnuGotoEventClick(QAction* Sender);
    void mnuGotoLabelClick(QAction* Sender);
    void mnuFindNextClick();
    void FindText();
    void FindNext();
    void SelectWord();
    void imgSaveClick(); // "Save to file ..."
    void imgPakClick();  // "Compress to Pak ..."
    // The view's editing state, and back.
    void GetEditState(TEditState& E) const;
    void SetEditState(const TEditState& E);
    std::string FFindText;

    // Selects a node as the program does (runs the dispatch).
    void SelectNode(TTreeNode* Node);
    TTreeNode* SelectedNode() const;
    TArxTree& ArxTree() { return FArxTree; }
    int ActivePage() const;
    bool TabVisible(int Page) const;
    const std::string& CaptionText() const { return FCaptionText; }
    bool KeepHistory() const { return FKeepHistory; }
    TScriptObj* ShownScript() const { return FScript; }
    TArx_Level* Level() const { return FLevel; }

    // ---- the 3D page: input (u_Main3DInput.cpp) ----
    void pnlOglMouseDown(Qt::MouseButton Button, bool Double, int X, int Y);
    void pnlOglMouseMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift, int X, int Y);
    // The wheel's turn in Qt's units (120 a notch); true when the camera took it.
    bool FormMouseWheel(int Delta);
    // True when the key is consumed (the focused control does not see it).
    bool FormKeyDown(int Key, Qt::KeyboardModifiers Shift);
    void btn3D_RecenterClick();
    void Splitter1Moved() { ResizeViewport(); }
    // Picks the level object under the panel point (X, Y); false when nothing was hit.
    bool PickAt(int X, int Y);
    bool Focus3D() const { return F3DFocus; }
    // The wheel and the arrow keys go to the tree again: the camera no longer takes them, and
    // the keyboard focus that the 3D panel took for them comes back to the tree.
    void TreeTakesKeys();
    // The window's look at keys and wheel turns before the control they go to; true when
    // the event is consumed.
    bool filterKeyPreview(QObject* Watched, QEvent* Event);
    bool Picking() const { return FPicking; }
    // ---- the 3D page: controls (u_Main3D.cpp) ----
    void btn3D_PointClick();
    void btn3D_WireframeClick();
    void btn3D_TexturedClick();
    void btn3D_TextureVertClick();
    void btnMapsClick();
    void popoMapsPopup();
    void mnuPopoMapsClick(const std::string& Hint);
    void cbAnimationChange();
    void btAnimGoClick();
    void btnPauseClick();
    void btnNextFrameClick();
    void btnLvlVertexLightClick();
    void btnFilDeFerClick();
    void btnLvlLightClick();
    void btnLvlPathClick();
    void cbObjLevelChange();

    // What the 3D page asks of the Script page's debugger and view (the script engine sets
    // these; unset, nothing happens):
    // F9 on the 3D page: the shown script's silent run (Run(-1, false)), the debugger's
    // buttons updated, the script view repainted.
    std::function<void()> OnScriptRun;
    // F8 on the 3D page: the key with its Shift state to the script view's key handler.
    std::function<void(int Key, Qt::KeyboardModifiers Shift)> OnScriptKey;
    // A level object's script becomes the shown one: before, the script view is emptied
    // (no rows); after FScript is the object's, its lines are formatted for display, its
    // rows built, FCurLine := -1, FEventName := empty and the view shows the rows.
    std::function<void()> OnScriptViewEmpty;
    std::function<void()> OnLevelScriptShown;

    // Components (named as the form names them).
    QSplitter* Splitter1 = nullptr;
    QWidget* Panel2 = nullptr;
    QTreeView* tvDir = nullptr;
    TArxTreeModel* TreeModel = nullptr;
    QTabWidget* nbView = nullptr;
    QWidget* tbDef = nullptr;
    QLabel* lblInfo = nullptr; // the Info page's text: why the selection shows nothing
    QWidget* tbBitmap = nullptr;
    QWidget* tbScript = nullptr;
    QWidget* tb3D = nullptr;
    QWidget* tbWav = nullptr;
    TImageView* img = nullptr;
    QMenu* popoImg = nullptr;
    QAction* mnuNegatif = nullptr;
    QAction* mnuTransparent = nullptr;
    QLabel* imgSon = nullptr;
    TMediaPlayerBar* mpWav = nullptr;
    QWidget* pnlZapLevel = nullptr;
    QToolButton* btnLvlVertexLight = nullptr; // "V"
    QToolButton* btnFilDeFer = nullptr;       // ":o)"
    QToolButton* btnDebug = nullptr;          // "Bug"
    QComboBox* cbObjLevel = nullptr;
    QToolButton* btnLvlLight = nullptr; // "L"
    QToolButton* btnLvlPath = nullptr;  // "P"
    QWidget* pnlZap = nullptr;
    QToolButton* btn3D_Point = nullptr;
    QToolButton* btn3D_Wireframe = nullptr;
    QToolButton* btn3D_Textured = nullptr;
    QToolButton* btn3D_TextureVert = nullptr;
    QToolButton* btnMaps = nullptr;
    QToolButton* btn3D_Recenter = nullptr;
    QComboBox* cbAnimation = nullptr;
    QToolButton* btAnimGo = nullptr;
    QToolButton* btnPause = nullptr;
    QToolButton* btnNextFrame = nullptr;
    QMenu* popoMaps = nullptr;
    QWidget* pnlNavigate = nullptr;
    QLabel* imgPred_Off = nullptr;
    QLabel* imgNext_Off = nullptr;
    QLabel* imgPred_On = nullptr; // Back
    QLabel* imgNext_On = nullptr; // Forward
    QMenu* mnuTeleport = nullptr; // "Teleport to"
    QWidget* Panel1 = nullptr;     // the Script page's toolbar
    TScriptView* Memo = nullptr;   // the script view
    // The Script page's toolbar images and the view's popup menu.
    QLabel* imgHeritage = nullptr;
    QLabel* imgF9 = nullptr;
    QLabel* imgPause = nullptr;
    QLabel* imgStep = nullptr;
    QLabel* imgF4 = nullptr;
    QLabel* imgF6 = nullptr;
    QLabel* imgF2 = nullptr;
    QLabel* imgF5 = nullptr;
    QMenu* popScript = nullptr;
    QAction* mnuF5 = nullptr;
    QAction* mnuF4 = nullptr;
    QAction* mnuF6 = nullptr;
    QMenu* mnuScriptEvent = nullptr; // "Goto Event"
    QMenu* mnuScriptLabel = nullptr; // "Goto Label"
    QAction* mnuFindNext = nullptr;
    QLabel* imgSave = nullptr;
    QLabel* imgPak = nullptr;
    QLabel* imgCut = nullptr;
    QLabel* imgCopy = nullptr;
    QLabel* imgPaste = nullptr;
    QLabel* imgFind = nullptr;
    QLabel* imgNext = nullptr;
    QTimer* timerBlink = nullptr;
    QTimer* FPSTimer = nullptr; // pnlOgl's
    QMenu* popoTV = nullptr;
    QAction* mnuDeleteUserFile = nullptr;
    QAction* mnuExtractAll = nullptr;

protected:
    void closeEvent(QCloseEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

    // ---- what the dispatch's head clears, and what the page change refreshes ----
    virtual void ClearHistory();     // back and forward lists and their buttons
    virtual void ClearShownScript(); // the shown script object and its model
    virtual void ClearScriptRows();  // the script view's rows
    virtual void ClearLevel();       // the level object
    virtual void ClearTextureCache();
    virtual void FreeHintWindow();
    virtual void RefillAnimationList(); // the 3D page's animation list from the shown model

    // ---- dispatch steps ----
    void ShowBitmap(std::unique_ptr<TBitmap> Bitmap);
    void ShowTga(TTreeNode* Node);
    void ShowScript(TTreeNode* Node);
    void ShowSound(TTreeNode* Node);
    void ShowModel(TTreeNode* Node);
    void ShowLevel(TTreeNode* Node);
    // Puts Text (Windows-1252) on the Info page, which the dispatch then brings to the front.
    void ShowInfo(const std::string& Text);
    // Loads the shown script's model and places the camera two units in front of its centre;
    // true when a model was found.
    bool LoadScriptModel();
    // Runs the drag out (QDrag::exec); tests answer for the drop target.
    virtual Qt::DropAction ExecDrag(QDrag* Drag);

private:
    // ---- FormCreate and its steps ----
    void FormCreate();
    void BuildLayout();
    void ProbeOpenGL();
    void StartSoundLibrary();
    void CreateHistory();
    void BuildNavigateButtons();
    void BuildTeleportMenu();
    TPredInfo* CurrentPosition() const;
    void RegisterDropTargets();
    void InitOpenGL();
    void CreateLevel();
    void CreateScript();
    void InitScriptViewState();
    void LoadGutterGlyphs();
    void LoadToolbarPictures();
    void BuildDebugToolbar();
    // Image := the hidden picture Name of the Info page.
    void SetPicture(QLabel* Image, const char* Name);
    void BuildScriptEditor(); // the editor's toolbar images, popScript and the view's hooks
    void SetTextureTree();
    // ---- FormClose and its steps ----
    void FormClose();
    void StopRunningScript();
    void FreeHistory();
    void FreeScript();
    void FreeLevel();
    void UnregisterDropTargets();
    void DoneOpenGL();
    void ResizeViewport();
    void Build3DToolbars(QWidget* Page);
    // True while a playing animation moves the 3D page's picture.
    bool PictureMoves() const;
    void renderModeClick(QToolButton* Button, uint8_t Mode);
    bool filterPanelEvent(QEvent* Event);
    void FillAnimationList(const std::string& Text);
    void FillObjectList();

    void dispatch(TTreeNode* Node);
    void applyPages();
    void stopSound();
    void onCurrentChanged(const QModelIndex& Current);
    void startDrag(TTreeNode* Node);
    bool filterTreeEvent(QEvent* Event);

    TStartOptions FOptions;
    TArxTree FArxTree;
    bool FSoundStarted = false;
    bool FClosed = false;

    // Dispatch state.
    unsigned FPageSet = pmInfo;
    int FDefaultPage = 0; // 0 Info, 1 Image, 2 Script, 3 3D (model), 4 Sound, 5 3D (level)
    int FRememberedPage = 0;
    bool FInTail = false; // page changes made by the dispatch itself run PageChanged once
    // Pages whose content comes with the script engine and the 3D scene: the 3D page shows
    // models and levels.
    bool FScriptPageReady = true;
    bool F3DModelReady = true;
    bool F3DLevelReady = true;

    // Fields of the form.
    TScriptObj* FScript = nullptr; // the shown script object (the level's while FScriptFromLevel)
    TArx_Level* FLevel = nullptr;  // the level object (owned)
    std::string FCaptionText;
    bool FKeepHistory = true;
    TPredList FPredList; // Back
    TPredList FNextList; // Forward
    bool FScriptFromLevel = false;
    bool F3DFocus = false;
    bool FPicking = false;
    int FMouseX = 0, FMouseY = 0;
    int FWheelDelta = 0; // the part of a notch the wheel has turned
    // The key event seen last by the key preview and its receiver (propagation to the
    // receiver's parents is the same event).
    const QEvent* FPreviewEvent = nullptr;
    QPointer<QObject> FPreviewReceiver;
    quint64 FPreviewTime = 0;
    QObject* FKeyPreview = nullptr; // the application's event filter that calls filterKeyPreview
    QPoint FDragStart;
    TTreeNode* FDragNode = nullptr;
    std::string FDragFile;
    bool FDragging = false;
    QTimer* FTreeFit = nullptr; // fits the tree's column to its shown names, once per change
    // Long work in progress and what waits for its end.
    bool FWorking = false;
    bool FSelectionPending = false;
    bool FClosePending = false;
};

// Makes the application event filter of the window's key preview (owned by the window).
QObject* MakeKeyPreview(TfntVorkul* Window);

// The one main window of the run.
extern TfntVorkul* fntVorkul;

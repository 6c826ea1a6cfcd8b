// The main window's start-up, closing and resizing, and its layout.
#include "shell/u_Main.h"

#include "archive/u_Pak.h"
#include "platform/Files.h"
#include "platform/Settings.h"
#include "platform/qt/QtText.h"
#include "platform/qt/SoundLib.h"
#include "scene/u_OglState.h"
#include "scene/u_Level.h"
#include "scene/u_OglView.h"
#include "scene/u_TEA.h"
#include "scene/u_Texture.h"
#include "script/u_Script.h"
#include "script/u_ScriptView.h"
#include "shell/u_MainLinks.h"
#include "script/u_ScriptLevel.h"
#include "shell/u_Guard.h"
#include "shell/u_MainTree.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QScreen>
#include <QSplitter>
#include <QSurfaceFormat>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <cstdio>

#ifndef VORKUL_VERSION
#define VORKUL_VERSION "0.0.0.0"
#endif

TfntVorkul* fntVorkul = nullptr;

std::string GetVersionString() {
    return VORKUL_VERSION;
}

std::string MainCaption() {
    return "Vorkul Viewer for Arx Fatalis. " + GetVersionString();
}

std::string ReadGameLanguage(const std::string& GameDir) {
    if (GameDir.empty()) return {}; // no game folder: the current folder is not one
    const auto file = ResolveCaseless(GameDir, "cfg.ini");
    if (!file) return {};
    const TIniFile ini(file->string());
    const std::string value = ini.ReadString("LANGUAGE", "string");
    if (value.size() < 3) return {};
    return value.substr(1, value.size() - 2);
}

TfntVorkul::TfntVorkul(const TStartOptions& Options, QWidget* Parent)
    : QMainWindow(Parent), FOptions(Options) {
    fntVorkul = this;
    try {
        FormCreate();
    } catch (...) {
        if (fntVorkul == this) fntVorkul = nullptr;
        FormClose();
        throw;
    }
}

TfntVorkul::~TfntVorkul() {
    FormClose();
    // The view and its model go before the tree they present.
    tvDir->setModel(nullptr);
    delete TreeModel;
    TreeModel = nullptr;
    PathIndex.Reset(); // it points into this window's tree
    if (fntVorkul == this) fntVorkul = nullptr;
}

// ---- FormCreate ----

void TfntVorkul::FormCreate() {
    BuildLayout();
    InstallScriptLinks(*this); // hover previews and double-click links of the script view
    if (FOptions.ProbeOpenGL) ProbeOpenGL();      // 1
    if (FOptions.StartSound) StartSoundLibrary(); // 2, 3
    ArxDir = FindArxDir();                        // 4
    Language = ReadGameLanguage(ArxDir);          // 5
    // 6: Qt paints every widget double-buffered already.
    for (int page : {pgImage, pgScript, pg3D, pgSound}) nbView->setTabVisible(page, false); // 7
    CreateHistory();                                                                        // 8
    FKeepHistory = true;
    FCaptionText = MainCaption(); // 9
    setWindowTitle(QString::fromStdString(FCaptionText));
    RegisterDropTargets();    // 10
    InitOpenGL();             // 11
    CreateLevel();            // 12
    CreateScript();           // 13
    FScriptFromLevel = false; // 14
    InitScriptViewState();
    LoadGutterGlyphs();    // 15
    LoadToolbarPictures(); // 16
    SetTextureTree();      // 17
    FPicking = false;      // 18
    // 19: an error while reading the archives is reported and the window opens.
    // Without a game folder only a parameter's archives are read. The path index starts
    // afresh with the tree it indexes.
    PathIndex.Reset();
    if (HasArchivesToLoad(ArxDir, CommandLineParams)) Guard([&] { LoadPaks(ArxDir, FArxTree); });
    connect(nbView, &QTabWidget::currentChanged, this,
            [this](int index) { Guard([&] { nbViewChange(index); }); });
}

void TfntVorkul::BuildLayout() {
    resize(940, 605);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setHandleWidth(4);
    Splitter1->setChildrenCollapsible(false);
    setCentralWidget(Splitter1);

    auto* frame = new QFrame(Splitter1);
    frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    frame->setLineWidth(2);
    Panel2 = frame;
    auto* treeBox = new QVBoxLayout(Panel2);
    treeBox->setContentsMargins(2, 2, 2, 2);
    tvDir = new QTreeView(Panel2);
    tvDir->setHeaderHidden(true);
    tvDir->setUniformRowHeights(true);
    tvDir->setIndentation(19);
    tvDir->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvDir->setSelectionMode(QAbstractItemView::SingleSelection);
    // A name wider than the panel scrolls sideways instead of being cut off.
    tvDir->header()->setStretchLastSection(false);
    tvDir->header()->setSectionResizeMode(QHeaderView::Fixed);
    tvDir->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    treeBox->addWidget(tvDir);
    TreeModel = new TArxTreeModel(
        FArxTree, [this](const TTreeNode* n, bool expanded) { return TreeImageIndex(n, expanded); },
        this);
    tvDir->setModel(TreeModel);
    FTreeFit = new QTimer(tvDir);
    FTreeFit->setSingleShot(true);
    FTreeFit->setInterval(0);
    connect(FTreeFit, &QTimer::timeout, this, [this] { FitTreeColumn(*tvDir, *TreeModel, FArxTree); });
    const auto fitLater = [this] { FTreeFit->start(); };
    connect(TreeModel, &QAbstractItemModel::modelReset, FTreeFit, fitLater);
    connect(TreeModel, &QAbstractItemModel::layoutChanged, FTreeFit, fitLater);
    connect(TreeModel, &QAbstractItemModel::rowsInserted, FTreeFit, fitLater);
    connect(TreeModel, &QAbstractItemModel::rowsRemoved, FTreeFit, fitLater);
    FArxTree.OnDeletion = [this](TTreeNode* n) { tvDirDeletion(n); };
    connect(tvDir, &QTreeView::expanded, this, [this](const QModelIndex& i) {
        TreeModel->SetExpanded(i, true);
        FTreeFit->start();
    });
    connect(tvDir, &QTreeView::collapsed, this, [this](const QModelIndex& i) {
        TreeModel->SetExpanded(i, false);
        FTreeFit->start();
    });
    connect(tvDir->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { Guard([&] { onCurrentChanged(current); }); });
    connect(tvDir, &QTreeView::doubleClicked, this, [this] { Guard([&] { tvDirDblClick(); }); });
    // Every mouse move over the tree is seen, also without a button held.
    tvDir->viewport()->setMouseTracking(true);
    tvDir->viewport()->installEventFilter(this);
    tvDir->installEventFilter(this);

    // The tree's popup menu, "Teleport to" first.
    popoTV = new QMenu(this);
    BuildTeleportMenu();
    mnuDeleteUserFile = popoTV->addAction("Delete user file");
    mnuExtractAll = popoTV->addAction("Extract All data");
    connect(mnuDeleteUserFile, &QAction::triggered, this,
            [this] { Guard([&] { mnuDeleteUserFileClick(); }); });
    connect(mnuExtractAll, &QAction::triggered, this,
            [this] { Guard([&] { mnuExtractAllClick(); }); });
    tvDir->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tvDir, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (FWorking) return;
        Guard([&] { popoTVPopup(); });
        popoTV->exec(tvDir->viewport()->mapToGlobal(pos));
    });

    nbView = new QTabWidget(Splitter1);
    nbView->setTabPosition(QTabWidget::South);
    tbDef = new QWidget; // the Info page: why a selection shows nothing, when it does not
    lblInfo = new QLabel(tbDef);
    lblInfo->setObjectName("lblInfo");
    lblInfo->setWordWrap(true);
    lblInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblInfo->setTextFormat(Qt::PlainText);
    lblInfo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* infoBox = new QVBoxLayout(tbDef);
    infoBox->setContentsMargins(12, 12, 12, 12);
    infoBox->addWidget(lblInfo);
    tbBitmap = new QWidget;
    tbScript = new QWidget;
    tb3D = new QWidget;     // the OpenGL page comes with the 3D scene
    tbWav = new QWidget;
    nbView->addTab(tbDef, "Info");
    nbView->addTab(tbBitmap, "Image");
    nbView->addTab(tbScript, "Script");
    nbView->addTab(tb3D, "3D");
    nbView->addTab(tbWav, "Sound");

    // Script page: the toolbar above the script view.
    auto* scriptBox = new QVBoxLayout(tbScript);
    scriptBox->setContentsMargins(0, 0, 0, 0);
    scriptBox->setSpacing(0);
    Panel1 = new QWidget(tbScript);
    Panel1->setFixedHeight(29);
    scriptBox->addWidget(Panel1);
    Memo = new TScriptView(tbScript);
    Memo->ScriptSource = [this] { return FScript; };
    Memo->CaretBlinks = [this] { return ActivePage() == pgScript; };
    scriptBox->addWidget(Memo);
    BuildScriptEditor(); // the toolbar's layout and popScript, then the debugger's part
    BuildDebugToolbar();

    // Image page.
    auto* imageBox = new QVBoxLayout(tbBitmap);
    imageBox->setContentsMargins(0, 0, 0, 0);
    img = new TImageView(tbBitmap);
    imageBox->addWidget(img);
    popoImg = new QMenu(this);
    mnuNegatif = popoImg->addAction(QString::fromUtf8("N\xC3\xA9gatif"));
    mnuTransparent = popoImg->addAction("Transparent");
    for (QAction* a : {mnuNegatif, mnuTransparent}) {
        a->setCheckable(true);
        a->setChecked(false);
    }
    // Qt toggles a checkable item before it reports the click; the handlers own the toggle.
    connect(mnuNegatif, &QAction::triggered, this, [this](bool checked) {
        mnuNegatif->setChecked(!checked);
        Guard([&] { mnuNegatifClick(); });
    });
    connect(mnuTransparent, &QAction::triggered, this, [this](bool checked) {
        mnuTransparent->setChecked(!checked);
        Guard([&] { mnuTransparentClick(); });
    });
    img->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(img, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { popoImg->exec(img->mapToGlobal(pos)); });

    // 3D page: the level toolbar, shown only for levels, over the OpenGL panel (step 11).
    auto* box3D = new QVBoxLayout(tb3D);
    box3D->setContentsMargins(0, 0, 0, 0);
    box3D->setSpacing(0);
    pnlZapLevel = new QWidget(tb3D);
    // As high as its controls: it never takes the panel's room.
    pnlZapLevel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    pnlZapLevel->hide();
    box3D->addWidget(pnlZapLevel);
    Build3DToolbars(tb3D); // and the model toolbar under it

    // Sound page: imgSon and mpWav, placed by FormResize.
    imgSon = new QLabel(tbWav);
    imgSon->setPixmap(MakeSpeakerPicture());
    imgSon->adjustSize();
    mpWav = new TMediaPlayerBar(tbWav);
    mpWav->OnClick = [this](TMPBtnType b, bool& doDefault) { mpWavClick(b, doDefault); };
    tbWav->installEventFilter(this);

    Splitter1->addWidget(Panel2);
    Splitter1->addWidget(nbView);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({289, 940 - 289 - 4});

    // History buttons, top right; shown once a position is stored.
    pnlNavigate = new QWidget(this);
    pnlNavigate->setFixedSize(55, 27);
    pnlNavigate->hide();
    BuildNavigateButtons();

    timerBlink = new QTimer(this);
    timerBlink->setInterval(750);
    connect(timerBlink, &QTimer::timeout, this, [this] { Guard([&] { Memo->timerBlinkTimer(); }); });

    // The form description leaves "3D" active; hiding the tabs decides what shows.
    nbView->setCurrentIndex(pg3D);
}

void TfntVorkul::ProbeOpenGL() {
    // The one shared context of the 3D scene, on its offscreen surface.
    if (const char* failed = CreateGLContext()) {
        std::fprintf(stderr, "OpenGL: %s\n", failed);
        ShowMessage("A call to an OS function failed");
        throw EStartupAbort(1);
    }
}

namespace {
// Key-frame sounds of animations through the sound library.
class TLibrarySound final : public ITeaSound {
public:
    TTeaSample Load(const void* Data, size_t Size) override { return SoundSampleLoad(Data, Size); }
    int Play(int Channel, TTeaSample Sample) override {
        return SoundPlaySound(Channel, static_cast<TSoundSample>(Sample));
    }
    bool IsPlaying(int Channel) override { return SoundIsPlaying(Channel); }
    void StopAll() override { SoundStopAll(); }
    void Free(TTeaSample Sample) override { SoundSampleFree(static_cast<TSoundSample>(Sample)); }
};
TLibrarySound LibrarySound;
} // namespace

// The messages go to standard output; a user who started the viewer from the desktop
// never sees that, so a message box shows them too.
void TfntVorkul::StartSoundLibrary() {
    const TSoundVersion have = FOptions.SoundVersion ? *FOptions.SoundVersion : SoundGetVersion();
    if (!SoundVersionOk(have)) {
        const std::string message = SoundVersionMessage(have);
        std::printf("%s\n", message.c_str());
        std::fflush(stdout);
        ShowMessage(message);
        throw EStartupAbort(1);
    }
    if (!SoundInit()) {
        const std::string message = "Error! Initializing\n" + SoundGetError();
        std::printf("%s\n", message.c_str());
        std::fflush(stdout);
        SoundClose();
        ShowMessage(message + "\n\n" + SoundSilentHint);
        throw EStartupAbort(1);
    }
    FSoundStarted = true;
    TeaSound = &LibrarySound;
}

// Objects that the history, drag and drop, the 3D scene and the script engine own are
// made at these steps once their code is part of the program.
// Objects that the history, drag and drop, the level and the script view own are made at
// these steps once their code is part of the program.
void TfntVorkul::CreateHistory() {
    FPredList.clear();
    FNextList.clear();
}
// ImportFile on tvDir; the form itself (DropDummy) accepts nothing, as a QWidget does not.
void TfntVorkul::RegisterDropTargets() {
    tvDir->setAcceptDrops(true);
    tvDir->viewport()->setAcceptDrops(true);
}

// GLInitialized, the panel pnlOgl with its camera and render loop.
void TfntVorkul::InitOpenGL() {
    TOglPanel* panel = Create3DView(tb3D);
    tb3D->layout()->addWidget(panel);
    FPSTimer = &panel->FPSTimer;
    panel->CaptionText = &FCaptionText;
    panel->ModelSource = [this]() -> T3DObject* { return FScript ? FScript->FObj.get() : nullptr; };
    panel->LevelLoaded = [this] { return FLevel && FLevel->FLoaded; };
    panel->DrawLevel = [this](int32_t Frame) { return FLevel->Draw(Frame); };
    panel->OnCaption = [this](const std::string& text) { setWindowTitle(ToQString(text)); };
    panel->OnError = [](const std::string& text) { ShowMessage(text); };
    panel->DebugView = [this] { return btnDebug && btnDebug->isChecked(); };
    panel->Moving = [this] { return PictureMoves(); };
    panel->setMouseTracking(true);
    panel->setFocusPolicy(Qt::ClickFocus);
    panel->installEventFilter(this);
    FKeyPreview = MakeKeyPreview(this); // the key preview of the 3D page
    qApp->installEventFilter(FKeyPreview);
}

namespace {
// Makes the script objects of the level's objects.
TScriptLevelObjects LevelObjectMaker;
} // namespace

void TfntVorkul::CreateLevel() {
    FLevel = new TArx_Level;
    FLevel->FVertexLighting = true;
    FLevel->FObjectMaker = &LevelObjectMaker;
}

void TfntVorkul::CreateScript() {
    FScript = new TScriptObj;
    FScript->FTree = &FArxTree;
    FScript->FMemo = Memo;
}

void TfntVorkul::InitScriptViewState() {} // FCaretOn, FCaretCol, FSelActive, FWordSelected
void TfntVorkul::LoadGutterGlyphs() { // breakpoint, current line, executable line
    BreakPointGlyph = MakeBreakPointGlyph();
    CurrentLineGlyph = MakeCurrentLineGlyph();
    CodeLineGlyph = MakeCodeLineGlyph();
}


void TfntVorkul::SetTextureTree() {
    TexProvider.FTree = &FArxTree;
}

// ---- FormClose ----

void TfntVorkul::closeEvent(QCloseEvent* Event) {
    if (FWorking) { // the work ends first, then the window closes
        FClosePending = true;
        // A run is ended now, as Pause ends it: an endless loop would never return.
        Guard([&] { StopRunningScript(); });
        Event->ignore();
        return;
    }
    Guard([&] { FormClose(); });
    Event->accept();
}

void TfntVorkul::FormClose() {
    if (FClosed) return;
    FClosed = true;
    StopRunningScript();              // 1
    FreeHistory();                    // 2
    FreeScript();                     // 3
    FreeLevel();                      // 4
    UnregisterDropTargets();          // 5
    DoneOpenGL();                     // 6
    FreeHintWindow();                 // the hint window, when one is left
    if (mpWav) mpWav->Player.Close(); // 7
    if (TeaSound == &LibrarySound) TeaSound = nullptr;
    if (FSoundStarted) SoundClose();
    FSoundStarted = false;
}

void TfntVorkul::StopRunningScript() { // the run in progress ends after its current line
    if (FScript) FScript->PauseExecution();
}
void TfntVorkul::FreeHistory() {
    FPredList.clear();
    FNextList.clear();
}

void TfntVorkul::FreeScript() {
    if (!FScriptFromLevel) delete FScript;
    FScript = nullptr;
}

void TfntVorkul::FreeLevel() {
    delete FLevel; // with its object scripts
    FLevel = nullptr;
}
void TfntVorkul::UnregisterDropTargets() {
    if (!tvDir) return;
    tvDir->setAcceptDrops(false);
    tvDir->viewport()->setAcceptDrops(false);
}

void TfntVorkul::DoneOpenGL() {
    if (FKeyPreview) qApp->removeEventFilter(FKeyPreview);
    if (pnlOgl) pnlOgl->ModelSource = nullptr;
    ::DoneOpenGL();
    if (TexProvider.FTree == &FArxTree) TexProvider.FTree = nullptr;
    FPSTimer = nullptr;
}

// ---- long work ----

bool TfntVorkul::RunWork(const std::function<void()>& Work) {
    if (FWorking) return false;
    FWorking = true;
    std::exception_ptr failed;
    try {
        Work();
    } catch (...) {
        failed = std::current_exception();
    }
    FWorking = false;
    if (FSelectionPending) {
        FSelectionPending = false;
        tvDirChange(SelectedNode());
    }
    if (FClosePending) {
        FClosePending = false;
        QTimer::singleShot(0, this, &QWidget::close);
    }
    if (failed) std::rethrow_exception(failed);
    return true;
}

// ---- FormResize ----

void TfntVorkul::resizeEvent(QResizeEvent* Event) {
    QMainWindow::resizeEvent(Event);
    pnlNavigate->move(width() - pnlNavigate->width(), 0);
}

bool TfntVorkul::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == tbWav && Event->type() == QEvent::Resize) {
        Guard([&] { FormResize(); });
    } else if (tvDir && Watched == tvDir->viewport()) {
        if (filterTreeEvent(Event)) return true;
    } else if (tvDir && Watched == tvDir && Event->type() == QEvent::Enter) {
        TreeTakesKeys(); // the pointer came over the tree (its scroll bars included)
    } else if (pnlOgl && Watched == pnlOgl) {
        bool handled = false;
        Guard([&] { handled = filterPanelEvent(Event); });
        if (handled) return true;
    }

    return QMainWindow::eventFilter(Watched, Event);
}

// Runs when the pages change size (the Sound page's layout follows its page).
void TfntVorkul::FormResize() {
    const int w = tbWav->width(), h = tbWav->height();
    imgSon->move((w - imgSon->width()) / 2, (h - imgSon->height()) / 2);
    mpWav->move((w - TMediaPlayerBar::ButtonsWidth) / 2, imgSon->y() + imgSon->height() + 6);
    ResizeViewport();
}

// Viewport, camera aspect and projection of pnlOgl.
void TfntVorkul::ResizeViewport() {
    if (pnlOgl) pnlOgl->SetupProjection();
}

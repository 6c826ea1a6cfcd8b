// The Script page's debugger: its toolbar (run, pause, step, run to cursor, set cursor here,
// reset, breakpoints, inherited lines) with our own pictures for every state, the view's
// popup entries, and the keys that reach the same commands.
#include "shell/u_Main.h"

#include "scene/u_OglView.h"
#include "script/u_Script.h"
#include "script/u_ScriptView.h"
#include "platform/qt/QtText.h"
#include "shell/u_ClickImage.h"
#include "shell/u_Guard.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QThread>
#include <functional>

namespace {

// The glyphs below use fixed coordinates on a 26 by 26 grid, so changing this size alone would
// leave them off centre.
constexpr int PictureSize = 26;

// The face also decides whether a glyph is drawn in colour: fcFlat is the one that passes Enabled
// as false.
enum TFace { fcRaised, fcPressed, fcFlat };

// A button face: raised, pressed (sunken, darker) or flat (a disabled state).
QPixmap buttonFace(TFace Face, const std::function<void(QPainter&, bool Enabled)>& Glyph) {
    QPixmap pm(PictureSize, PictureSize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the one-pixel outline on whole pixels, from 0.5 to 25.5, so
    // antialiasing does not smear the straight edges.
    const QRectF r(0.5, 0.5, PictureSize - 1, PictureSize - 1);
    if (Face != fcFlat) {
        p.setPen(QColor(Face == fcPressed ? 90 : 160, Face == fcPressed ? 90 : 160, 170));
        p.setBrush(Face == fcPressed ? QColor(196, 200, 214) : QColor(236, 238, 244));
        p.drawRoundedRect(r, 4, 4);
    }
    // Shifted after the face is painted, so just the glyph moves down and right by a pixel, as if
    // pushed in.
    if (Face == fcPressed) p.translate(1, 1);
    Glyph(p, Face != fcFlat);
    return pm;
}

// Disabled glyphs share one grey, whatever colour they have when enabled.
QColor tone(bool Enabled, QColor C) {
    return Enabled ? C : QColor(168, 168, 168);
}

void runGlyph(QPainter& p, bool On, bool ToCursor) {
    p.setPen(Qt::NoPen);
    p.setBrush(tone(On, QColor(30, 150, 40)));
    QPainterPath tri;
    tri.moveTo(8, 6);
    tri.lineTo(19, 13);
    tri.lineTo(8, 20);
    tri.closeSubpath();
    p.drawPath(tri);
    // The triangle ends at x 19 and the bar starts at 19.5, so the two stay apart.
    if (ToCursor) { // a caret bar where the run stops
        p.setBrush(tone(On, QColor(20, 20, 20)));
        p.drawRect(QRectF(19.5, 6, 2, 14));
    }
}

// Takes a colour instead of an enabled flag because its three pictures use three: blue, a darker
// blue when pressed, and grey when disabled.
void pauseGlyph(QPainter& p, QColor C) {
    p.setPen(Qt::NoPen);
    p.setBrush(C);
    p.drawRect(QRectF(8, 7, 4, 12));
    p.drawRect(QRectF(14, 7, 4, 12));
}

void stepGlyph(QPainter& p, bool On) {
    // An arrow over a line, bending down onto the next one.
    p.setPen(QPen(tone(On, QColor(30, 70, 170)), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    path.moveTo(6, 9);
    // The curve ends at (18, 15), inside the arrow head drawn next, which hides the round end of
    // the line.
    path.cubicTo(14, 4, 20, 8, 18, 15);
    p.drawPath(path);
    p.setPen(Qt::NoPen);
    p.setBrush(tone(On, QColor(30, 70, 170)));
    QPainterPath head;
    head.moveTo(14, 14);
    head.lineTo(21, 14);
    head.lineTo(18, 19);
    head.closeSubpath();
    p.drawPath(head);
    p.setBrush(tone(On, QColor(60, 60, 60)));
    p.drawRect(QRectF(6, 20, 14, 2));
}

void cursorGlyph(QPainter& p, bool On, bool Current) {
    // The current-line arrow, yellow; framed when the caret's line is already current.
    if (Current) {
        p.setPen(QPen(QColor(48, 48, 144), 1.5));
        p.setBrush(QColor(48, 48, 144, 60));
        p.drawRect(QRectF(4, 6, 18, 14));
    }
    p.setPen(QPen(tone(On, QColor(120, 90, 0)), 1));
    p.setBrush(tone(On, QColor(250, 210, 20)));
    QPainterPath arrow;
    arrow.moveTo(6, 10);
    arrow.lineTo(13, 10);
    arrow.lineTo(13, 6.5);
    arrow.lineTo(20, 13);
    arrow.lineTo(13, 19.5);
    arrow.lineTo(13, 16);
    arrow.lineTo(6, 16);
    arrow.closeSubpath();
    p.drawPath(arrow);
}

void resetGlyph(QPainter& p, bool On) {
    p.setPen(QPen(tone(On, QColor(120, 0, 0)), 1));
    p.setBrush(tone(On, QColor(210, 40, 40)));
    p.drawRoundedRect(QRectF(7.5, 7.5, 11, 11), 2, 2);
}

// A set breakpoint is a filled red disc; an unset one is a ring, with the plus only while enabled.
// Disabled leaves a bare grey ring.
void breakGlyph(QPainter& p, bool On, bool Set) {
    p.setPen(QPen(tone(On, QColor(160, 0, 0)), 1.5));
    p.setBrush(Set ? QBrush(QColor(255, 0, 0)) : QBrush(Qt::NoBrush));
    p.drawEllipse(QRectF(7, 7, 12, 12));
    if (!Set && On) { // "toggle": a small plus
        p.setPen(QPen(QColor(160, 0, 0), 1.5));
        p.drawLine(QPointF(13, 10), QPointF(13, 16));
        p.drawLine(QPointF(10, 13), QPointF(16, 13));
    }
}

void heritageGlyph(QPainter& p, bool On, bool Shown) {
    // Two sheets: the script and, behind it, the script it inherits (shown or faded).
    p.setPen(QPen(tone(On, QColor(90, 90, 110)), 1));
    p.setBrush(Shown ? QColor(240, 240, 244) : QColor(255, 255, 255, 0));
    // The rear sheet goes first; the white front sheet then covers the part where they overlap.
    if (Shown || !On) p.drawRect(QRectF(9.5, 4.5, 11, 14));
    p.setBrush(QColor(255, 255, 255));
    p.drawRect(QRectF(5.5, 8.5, 11, 14));
    p.setPen(QPen(tone(On, QColor(30, 70, 170)), 1));
    // Draws three text lines, at y 12, 15 and 18.
    for (int y = 12; y <= 19; y += 3) p.drawLine(QPointF(7.5, y), QPointF(14.5, y));
    if (!Shown && On) { // hidden: the sheet behind dashed
        p.setPen(QPen(QColor(150, 150, 160), 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(9.5, 4.5, 11, 14));
    }
}

// Every picture of the toolbar, by the name of its hidden source image.
struct TPictureDef {
    // The name is the key SetPicture searches for. Make paints only when called, so building the
    // list draws nothing yet.
    const char* Name;
    std::function<QPixmap()> Make;
};

// The closing digit has no fixed meaning across buttons: imgF92 is a pressed face, while
// imgHeritage2 is a raised one that shows the inherited script. The names must match the strings
// given to SetPicture, which leaves the old picture in place when it finds none.
std::vector<TPictureDef> pictureDefs() {
    return {
        {"imgHeritage1",
         [] {
             return buttonFace(fcRaised, [](QPainter& p, bool e) { heritageGlyph(p, e, false); });
         }},
        {"imgHeritage2",
         [] {
             return buttonFace(fcRaised, [](QPainter& p, bool e) { heritageGlyph(p, e, true); });
         }},
        {"imgHeritage3",
         [] {
             return buttonFace(fcFlat, [](QPainter& p, bool e) { heritageGlyph(p, e, false); });
         }},
        {"imgF91",
         [] { return buttonFace(fcRaised, [](QPainter& p, bool e) { runGlyph(p, e, false); }); }},
        {"imgF92",
         [] { return buttonFace(fcPressed, [](QPainter& p, bool e) { runGlyph(p, e, false); }); }},
        {"imgPause1",
         [] {
             return buttonFace(fcRaised,
                               [](QPainter& p, bool) { pauseGlyph(p, QColor(30, 70, 170)); });
         }},
        {"imgPause2",
         [] {
             return buttonFace(fcPressed,
                               [](QPainter& p, bool) { pauseGlyph(p, QColor(20, 40, 110)); });
         }},
        {"imgPause3",
         [] {
             return buttonFace(fcFlat,
                               [](QPainter& p, bool) { pauseGlyph(p, QColor(168, 168, 168)); });
         }},
        {"imgF81",
         [] { return buttonFace(fcRaised, [](QPainter& p, bool e) { stepGlyph(p, e); }); }},
        {"imgF82",
         [] { return buttonFace(fcPressed, [](QPainter& p, bool e) { stepGlyph(p, e); }); }},
        {"imgF41",
         [] { return buttonFace(fcRaised, [](QPainter& p, bool e) { runGlyph(p, e, true); }); }},
        {"imgF42",
         [] { return buttonFace(fcPressed, [](QPainter& p, bool e) { runGlyph(p, e, true); }); }},
        {"imgF61",
         [] {
             return buttonFace(fcRaised, [](QPainter& p, bool e) { cursorGlyph(p, e, false); });
         }},
        {"imgF62",
         [] { return buttonFace(fcRaised, [](QPainter& p, bool e) { cursorGlyph(p, e, true); }); }},
        {"imgF63",
         [] { return buttonFace(fcFlat, [](QPainter& p, bool e) { cursorGlyph(p, e, false); }); }},
        {"imgF21",
         [] { return buttonFace(fcRaised, [](QPainter& p, bool e) { resetGlyph(p, e); }); }},
        {"imgF22",
         [] { return buttonFace(fcPressed, [](QPainter& p, bool e) { resetGlyph(p, e); }); }},
        {"imgF51",
         [] { return buttonFace(fcRaised, [](QPainter& p, bool e) { breakGlyph(p, e, false); }); }},
        {"imgF52",
         [] { return buttonFace(fcRaised, [](QPainter& p, bool e) { breakGlyph(p, e, true); }); }},
        {"imgF53",
         [] { return buttonFace(fcFlat, [](QPainter& p, bool e) { breakGlyph(p, e, false); }); }},
    };
}

// Sets a picture now and another one when the scope ends, also when an error passes.
class TPictures {
public:
    // Holds just the closing action; the callers set the first picture themselves. The object
    // needs a name, since an unnamed temporary would end at once and restore the picture before
    // the work starts. After must hold a function and must not throw, because it is called from a
    // destructor.
    explicit TPictures(std::function<void()> After) : FAfter(std::move(After)) {}
    ~TPictures() { FAfter(); }

private:
    std::function<void()> FAfter;
};

} // namespace

// ---- the toolbar ----

void TfntVorkul::LoadToolbarPictures() {
    // The hidden source images of the Info page.
    for (const TPictureDef& d : pictureDefs()) {
        // Each picture is kept in a hidden label directly under tbDef, where SetPicture looks, and
        // tbDef owns these labels.
        auto* l = new QLabel(tbDef);
        l->setObjectName(d.Name);
        l->setPixmap(d.Make());
        l->hide();
    }
    // The starting state: nothing is running and no code line is selected, so pause, set cursor,
    // breakpoint and inherited lines start disabled. The toolbar images must exist by now, as
    // SetPicture skips null ones.
    SetPicture(imgHeritage, "imgHeritage3");
    SetPicture(imgF9, "imgF91");
    SetPicture(imgPause, "imgPause3");
    SetPicture(imgStep, "imgF81");
    SetPicture(imgF4, "imgF41");
    SetPicture(imgF6, "imgF63");
    SetPicture(imgF2, "imgF21");
    SetPicture(imgF5, "imgF53");
}

// Copies the pixmap from the hidden label and notes its name in a property, so that PictureOf can
// tell which state a button shows. An unknown name changes neither.
void TfntVorkul::SetPicture(QLabel* Image, const char* Name) {
    if (!Image || !tbDef) return;
    if (const QLabel* src = tbDef->findChild<QLabel*>(Name, Qt::FindDirectChildrenOnly)) {
        Image->setPixmap(src->pixmap());
        Image->setProperty("picture", QString(Name));
    }
}

// Empty for a null image and for one that has not been given a picture yet.
std::string TfntVorkul::PictureOf(const QLabel* Image) const {
    return Image ? Image->property("picture").toString().toStdString() : std::string();
}

void TfntVorkul::BuildDebugToolbar() {
    // Image is the address of the window's member, so the loop can both create the label and store
    // it there.
    struct TImageDef {
        QLabel** Image;
        const char* Hint;
        void (TfntVorkul::*Click)();
    };
    const TImageDef defs[] = {
        {&imgHeritage, "Show / Hide inherited script", &TfntVorkul::imgHeritageClick},
        {&imgF9, "Run (F9)", &TfntVorkul::imgF9Click},
        {&imgPause, "Pause", &TfntVorkul::imgPauseClick},
        {&imgStep, "Execute Line (F8)", &TfntVorkul::imgStepClick},
        {&imgF4, "Run to cursor (F4)", &TfntVorkul::imgF4Click},
        {&imgF6, "Set cursor here (F6)", &TfntVorkul::imgF6Click},
        {&imgF2, "Reset execution (Ctrl + F2)", &TfntVorkul::imgF2Click},
        {&imgF5, "Toggle BreakPoint (F5)", &TfntVorkul::imgF5Click},
    };
    // Into the toolbar after the save images, the editor's images after them.
    auto* bar = qobject_cast<QHBoxLayout*>(Panel1->layout());
    if (!bar) bar = new QHBoxLayout(Panel1);
    // indexOf gives -1 when imgPak is not in this layout, which makes the position 0, the front of
    // the bar.
    int at = imgPak ? bar->indexOf(imgPak) + 1 : 0;
    // A spacing takes up a layout position like a widget does, so it advances the index too.
    bar->insertSpacing(at++, 8);
    for (const TImageDef& d : defs) {
        auto* img = new TClickImage(Panel1);
        img->setFixedSize(PictureSize, PictureSize);
        img->setToolTip(d.Hint);
        img->setObjectName(QString::fromLatin1(d.Hint));
        // Copied out because defs is gone once this function returns, while the lambda runs on
        // later clicks; capturing d by reference would dangle.
        const auto click = d.Click;
        img->OnClick = [this, click] { Guard([&] { (this->*click)(); }); };
        *d.Image = img;
        bar->insertWidget(at++, img);
        if (d.Image == &imgHeritage) bar->insertSpacing(at++, 8); // after the view's own button
    }
    bar->insertSpacing(at++, 8);

    // popScript (made with the editor's entries) ends with the debugger's.
    if (!popScript) popScript = new QMenu(this);
    // The key names are plain text here and no shortcuts are set; the keys themselves arrive
    // through Memo->OnKeyDown below.
    mnuF5 = popScript->addAction("Toggle BreakPoint (F5)");
    mnuF4 = popScript->addAction("Run to cursor (F4)");
    mnuF6 = popScript->addAction("Set cursor here (F6)");
    connect(mnuF5, &QAction::triggered, this, [this] { Guard([&] { mnuF5Click(); }); });
    connect(mnuF4, &QAction::triggered, this, [this] { Guard([&] { mnuF4Click(); }); });
    connect(mnuF6, &QAction::triggered, this, [this] { Guard([&] { mnuF6Click(); }); });

    Memo->OnUpdateDebugButtons = [this] { UpdateDebugButtons(); };
    // The debugger's keys first, then the editor's.
    Memo->OnKeyDown = [this](QKeyEvent* Event) {
        // MemoKeyDown is asked only when DebugKeyDown declines the key, so the debugger wins where
        // both would take it.
        bool handled = false;
        Guard([&] { handled = DebugKeyDown(Event->key(), Event->modifiers()) || MemoKeyDown(Event); });
        return handled;
    };
    // Animated runs let the window's events in between their lines; the line before may have
    // changed the model, which the 3D page then draws.
    ScriptEventPump = [] {
        // Handling events here means clicks and keys can arrive in the middle of a run. That is
        // why the run and step commands test Working() first.
        Redraw3DPage();
        QCoreApplication::processEvents();
    };

    // What the 3D page asks of the debugger: F9 runs silently, F8 steps as on the view.
    OnScriptRun = [this] {
        // The false argument marks the silent run, where RunScript passes true. The toolbar
        // pictures do not change during it, so buttons and view are refreshed once at the end.
        if (!FScript || Working()) return;
        FScript->Run(-1, false);
        UpdateDebugButtons();
        Memo->Repaint();
    };
    // The result is dropped: FormKeyDown treats F8 as consumed either way.
    OnScriptKey = [this](int Key, Qt::KeyboardModifiers Modifiers) { DebugKeyDown(Key, Modifiers); };
    // A level object chosen on the 3D page: its script takes the view.
    OnScriptViewEmpty = [this] { ClearScriptRows(); };
    // Expects FScript to be set. The view is attached before the lines are formatted, and the
    // buttons are refreshed last because they read the rows and the current line set up here.
    OnLevelScriptShown = [this] {
        FScript->FMemo = Memo;
        FScript->FormatAllLines(true, false);
        FScript->BuildVisibleRows();
        // With -1 no line is current, so Pause and Ctrl+F2 do nothing until a run or a step sets
        // one.
        FScript->FCurLine = -1;
        FScript->FEventName.clear();
        UpdateHeritageImage();
        UpdateDebugButtons();
        Memo->Repaint();
    };
    // LOADANIM on the shown model: its name in the animation list, once.
    AnimationListAdd = [this](const std::string& Name) {
        const QString name = ToQString(Name);
        // The search ignores case, so a name differing from a listed one only in case is not added
        // again.
        if (cbAnimation && cbAnimation->findText(name, Qt::MatchFixedString) < 0) cbAnimation->addItem(name);
    };
}

// ---- runs and steps ----

bool TfntVorkul::RunScript(int RunToLine) {
    if (!FScript || Working()) return true; // no second run while one is in progress
    SetPicture(imgF9, "imgF92");
    SetPicture(imgPause, "imgPause1");
    // The run-to-cursor button looks pressed only when there is a target line; the run button does
    // in both cases.
    if (RunToLine != -1) SetPicture(imgF4, "imgF42");
    // Restores the three pictures on leaving, also when the run throws, so no button stays
    // pressed.
    const TPictures after([this] {
        SetPicture(imgF9, "imgF91");
        SetPicture(imgPause, "imgPause3");
        SetPicture(imgF4, "imgF41");
    });
    bool result = true;
    // A tree selection or a close meanwhile waits for the run's end.
    RunWork([&] { result = FScript->Run(RunToLine, true); });
    UpdateDebugButtons();
    Memo->Repaint();
    return result;
}

// Follows the pattern of RunScript for a single line, but shows Pause as disabled, since a step
// gives it nothing to interrupt.
void TfntVorkul::ExecuteLine() {
    if (!FScript || Working()) return;
    SetPicture(imgStep, "imgF82");
    SetPicture(imgPause, "imgPause3");
    const TPictures after([this] { SetPicture(imgStep, "imgF81"); });
    RunWork([&] { FScript->StepLine(); });
    UpdateDebugButtons();
    Memo->Repaint();
}

// Has no Working() test, unlike run and step, so it can also be reached from the events that an
// animated run lets in.
void TfntVorkul::ResetExecution() {
    SetPicture(imgF2, "imgF22");
    const TPictures after([this] {
        SetPicture(imgF2, "imgF21");
        SetPicture(imgPause, "imgPause3");
    });
    // Lets the pressed picture appear before the reset. Handling events may change the script,
    // which is why FScript is tested only afterwards.
    QCoreApplication::processEvents();
    if (FScript) FScript->ResetExecution();
    Memo->Repaint();
}

void TfntVorkul::ToggleBreakPoint() {
    if (!FScript) return;
    // A row counts the lines now visible and a line indexes the whole script; they differ while
    // inherited lines are hidden, so the row is translated first.
    const int row = Memo->SelectedRow();
    const int line = FScript->LineOfRow(row);
    TASL_Ligne* l = FScript->LineObject(line);
    if (!l) return;
    // A line with code flips its mark. A line without code ends up unmarked whatever it had
    // before, so a mark left on a line since emptied is cleared.
    l->BreakPoint = HoldsCode(FScript->FLines[size_t(line)].Text) && !l->BreakPoint;
    UpdateDebugButtons();
    Memo->DrawMemoLine(row);
}

// Sets the breakpoint and set-cursor pictures from the caret's line. Both are disabled when the
// line holds neither code nor a breakpoint; set-cursor is framed when that line is already the
// current one.
void TfntVorkul::UpdateDebugButtons() {
    int state = 3; // no code
    const int row = Memo->SelectedRow();
    const int line = FScript ? FScript->LineOfRow(row) : -1;
    if (const TASL_Ligne* l = FScript ? FScript->LineObject(line) : nullptr) {
        // An existing breakpoint is tested before the code, so a marked line whose code was
        // removed still shows its mark and can be cleared. It also brings the Script page to the
        // front when another page is active.
        if (l->BreakPoint) {
            state = 2;
            if (ActivePage() != pgScript) {
                // Only the active page changes: no page-change handling.
                const QSignalBlocker quiet(nbView);
                nbView->setCurrentWidget(tbScript);
                Memo->Repaint();
            }
        } else if (HoldsCode(FScript->FLines[size_t(line)].Text)) {
            state = 1;
        }
    }
    // state runs from 1 to 3 and equals the digit in the picture's name; the empty slot 0 only
    // keeps the two aligned.
    static const char* const f5[] = {"", "imgF51", "imgF52", "imgF53"};
    SetPicture(imgF5, f5[state]);
    if (state == 3)
        SetPicture(imgF6, "imgF63");
    else
        SetPicture(imgF6, line == FScript->FCurLine ? "imgF62" : "imgF61");
    // The caret's moves call this: it schedules pictures only and processes no events.
}

void TfntVorkul::UpdateHeritageImage() {
    if (!FScript) return;
    // The visible rows are rebuilt here too, so callers need not do it after changing the mode.
    FScript->BuildVisibleRows();
    // Mode 3 disables the button, mode 1 means the inherited lines are shown, and other values
    // count as hidden.
    if (FScript->FShowMode == 3)
        SetPicture(imgHeritage, "imgHeritage3");
    else
        SetPicture(imgHeritage, FScript->FShowMode == 1 ? "imgHeritage2" : "imgHeritage1");
}

// ---- commands ----

void TfntVorkul::imgF9Click() {
    RunScript(-1);
}

void TfntVorkul::imgPauseClick() {
    // Pause needs a current line, so it does nothing before a run or step has begun.
    if (!FScript || FScript->FCurLine == -1) return;
    SetPicture(imgPause, "imgPause2");
    // The events let the pressed picture be painted, and the wait keeps it visible for 0.4 seconds
    // while the window's thread stands still. FScript is tested again because those events may
    // have changed it.
    QCoreApplication::processEvents();
    QThread::msleep(400);
    if (FScript) FScript->PauseExecution();
}

void TfntVorkul::imgStepClick() {
    ExecuteLine();
}

void TfntVorkul::imgF4Click() {
    const int row = Memo->SelectedRow();
    // A negative row means nothing is selected, so there is no line to run to.
    if (row < 0 || !FScript) return;
    RunScript(FScript->LineOfRow(row));
}

void TfntVorkul::imgF5Click() {
    ToggleBreakPoint();
}

void TfntVorkul::imgF6Click() {
    if (!FScript) return;
    FScript->SetCursorHere();
    // The current line has just moved, so the set-cursor picture must be worked out again.
    UpdateDebugButtons();
    Memo->Repaint();
}

void TfntVorkul::imgF2Click() {
    ResetExecution();
}

void TfntVorkul::imgHeritageClick() {
    // In mode 3 the button is disabled, and a click must not change the rows.
    if (!FScript || FScript->FShowMode == 3) return;
    ClearHistory();
    // The selection's rows stand for other lines, or for none, once the rows change.
    Memo->DropSelection();
    // Takes the selected row and returns the one to select after the change. That number fits the
    // new rows only, so they are rebuilt by UpdateHeritageImage before the selection is set, and
    // the buttons, which read the selection, come last.
    const int row = FScript->ToggleShowInherited(Memo->SelectedRow());
    UpdateHeritageImage();
    Memo->SetSelectedRow(row);
    Memo->Repaint();
    UpdateDebugButtons();
}

void TfntVorkul::mnuF4Click() {
    // A popup entry acts on the row under the mouse, not on the caret's. The commands read the
    // selected row, so the selection has to move there first; the other two entries do the same.
    Memo->SetSelectedRow(Memo->FMouseRow);
    Memo->Repaint();
    imgF4Click();
}

void TfntVorkul::mnuF5Click() {
    Memo->SetSelectedRow(Memo->FMouseRow);
    ToggleBreakPoint();
    // ToggleBreakPoint redraws just its own row; the full repaint also covers the row the
    // selection has left.
    Memo->Repaint();
}

void TfntVorkul::mnuF6Click() {
    Memo->SetSelectedRow(Memo->FMouseRow);
    imgF6Click();
}

// True means the key is taken, even if the command then does nothing, as F9 does during a run. The
// script view and the 3D page's F8 both come through here.
bool TfntVorkul::DebugKeyDown(int Key, Qt::KeyboardModifiers Modifiers) {
    switch (Key) {
    case Qt::Key_F9:
        imgF9Click();
        return true;
    case Qt::Key_F8:
        imgStepClick();
        return true;
    case Qt::Key_F4:
        imgF4Click();
        return true;
    case Qt::Key_F5:
        imgF5Click();
        return true;
    case Qt::Key_F6:
        imgF6Click();
        return true;
    case Qt::Key_F2:
        // F2 counts only with Ctrl and while a line is current. Otherwise it is declined, and from
        // the script view it goes on to MemoKeyDown.
        if (!(Modifiers & Qt::ControlModifier) || !FScript || FScript->FCurLine == -1) return false;
        imgF2Click();
        return true;
    default:
        return false;
    }
}

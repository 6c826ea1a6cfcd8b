// The 3D page's input: camera moves by mouse, wheel and keys, Recenter, and picking a level
// object by double-click.
#include "scene/u_Camera.h"
#include "scene/u_Level.h"
#include "scene/u_OglState.h"
#include "scene/u_OglView.h"
#include "script/u_Script.h"
#include "shell/u_Guard.h"
#include "shell/u_Main.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabWidget>
#include <QWheelEvent>

namespace {

// The target turns about the eye and the camera's axes turn with it, by the angles of A
// (radians about x, y and z).
void rotateCamera(TCamera& C, const TVector3& A) {
    // The eye stays put: d is the offset from eye to target, and RotatePoint writes the turned
    // offset back around the eye as the new target, so the distance between the two does not
    // change.
    TVector3 d;
    VecFromTo(C.FEye, C.FTarget, d);
    RotatePoint(A, d, C.FEye, C.FTarget);
    // The axes are directions, not points, so they turn about the origin instead of the eye.
    // Normalizing after each turn keeps the rounding of many small drags from changing their
    // length.
    const TVector3 origin{0, 0, 0};
    for (TVector3* axis : {&C.FRight, &C.FUpAxis, &C.FForward}) {
        RotatePoint(A, *axis, origin, *axis);
        VecNormalize(*axis, *axis);
    }
    C.FDirty = true;
}

} // namespace

// The press stores the point from which the next move measures; without it a drag would start with
// a jump from wherever the mouse was last seen. F3DFocus also opens the wheel and the camera keys
// to the 3D page.
void TfntVorkul::pnlOglMouseDown(Qt::MouseButton, bool Double, int X, int Y) {
    FMouseX = X;
    FMouseY = Y;
    F3DFocus = true;
    if (Double && FLevel && FLevel->FLoaded) PickAt(X, Y);
}

// Returns true only when an object was hit and selected. The context must be current before Pick
// runs, and a miss leaves the selection as it was.
bool TfntVorkul::PickAt(int X, int Y) {
    if (!FLevel || !FLevel->FLoaded || !pnlOgl || !pnlOgl->context()) return false;
    pnlOgl->makeCurrent();
    AdoptGLContext();
    // Mouse positions come in logical pixels and are scaled to device pixels here: at a ratio of
    // 1.5 a click at (100, 40) is picked at (150, 60).
    const qreal r = pnlOgl->devicePixelRatioF();
    const int32_t picked = FLevel->Pick(int(X * r), int(Y * r));
    if (picked < 0 || size_t(picked) >= FLevel->FObjects.size()) return false;
    const QString name = QString::fromLatin1(FLevel->FObjects[size_t(picked)].first.c_str());
    // FPicking is true just while the selection below changes. The local struct clears it on
    // leaving the function, also when an exception passes through.
    FPicking = true;
    struct TReset {
        bool& f;
        ~TReset() { f = false; }
    } reset{FPicking};
    // The match ignores case. The handler is called directly, so it runs even when the object is
    // already the current entry and the index does not change.
    cbObjLevel->setCurrentIndex(cbObjLevel->findText(name, Qt::MatchFixedString));
    cbObjLevelChange();
    return true;
}

// Hovering alone already takes the focus for the 3D page. The buttons are tested in order and one
// action is taken per move; Ctrl with the left button must come before the plain left button,
// which would match it too.
void TfntVorkul::pnlOglMouseMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift, int X,
                                 int Y) {
    if (ActivePage() != pg3D) return;
    F3DFocus = true;
    if (pnlOgl) pnlOgl->setFocus();
    if (!Camera) return;
    TCamera& c = *Camera;
    if ((Shift & Qt::ControlModifier) && (Buttons & Qt::LeftButton)) {
        // 64 pixels count as 1: dragging up by 32 pixels passes 0.5 to MoveForward, and dragging
        // right by 32 passes 0.5 to Strafe.
        c.MoveForward(float((FMouseY - Y) / 64.0));
        c.Strafe(float((X - FMouseX) / 64.0));
    } else if (Buttons & Qt::LeftButton) {
        // 128 pixels are one radian, so 64 pixels to the left give 0.5. Without sideways travel
        // there is nothing to turn and no redraw.
        const double a = (FMouseX - X) / 128.0;
        if (a == 0) return;
        TVector3 angles;
        // The axis scaled by the angle gives the three angles rotateCamera takes: an up axis of
        // (0, 1, 0) and 0.5 make (0, 0.5, 0), a turn about y alone.
        VecScale(c.FUpAxis, angles, a);
        rotateCamera(c, angles);
    } else if (Buttons & Qt::MiddleButton) {
        const double dx = (FMouseX - X) / 64.0, dy = (Y - FMouseY) / 64.0;
        if (dx == 0 && dy == 0) return;
        // d serves twice: first as the view direction that gives the sideways vector, then as the
        // shift itself, sideways along right and vertically along the world's y.
        TVector3 d, right;
        VecFromTo(c.FEye, c.FTarget, d);
        CrossProduct(d, c.FUp, right);
        VecNormalize(right, right);
        VecScale(right, d, dx);
        d.y = float(double(d.y) - dy);
        // Eye and target take the same shift, so the view direction and the distance stay as they
        // were.
        VecAdd(c.FEye, d, c.FEye);
        VecAdd(c.FTarget, d, c.FTarget);
        c.FDirty = true;
    } else if (Buttons & Qt::RightButton) {
        const double b = (Y - FMouseY) / 128.0;
        if (b == 0) return;
        TVector3 angles;
        VecScale(c.FRight, angles, b);
        rotateCamera(c, angles);
    }
    if (Buttons & (Qt::LeftButton | Qt::MiddleButton | Qt::RightButton)) Redraw3DPage(); // a drag
    // Stored on a plain hover too, so each move is measured from the one before it and not from
    // the start of the drag.
    FMouseX = X;
    FMouseY = Y;
}

// Small turns add up until they make a full notch of 120: three events of 50 give 150, which moves
// once and keeps 30 for the next event. The event counts as consumed even when no full notch was
// reached.
bool TfntVorkul::FormMouseWheel(int Delta) {
    if (!F3DFocus) return false;
    FWheelDelta += Delta;
    bool moved = false;
    while (FWheelDelta >= 120) {
        FWheelDelta -= 120;
        if (Camera) Camera->MoveForward(0.1f);
        moved = true;
    }
    while (FWheelDelta <= -120) {
        FWheelDelta += 120;
        if (Camera) Camera->MoveForward(-0.1f);
        moved = true;
    }
    if (moved) Redraw3DPage();
    return true;
}

// True keeps the key from the focused control. The arrows are consumed; Page Up, Page Down and the
// keypad digits act here but still go on to the control.
bool TfntVorkul::FormKeyDown(int Key, Qt::KeyboardModifiers Shift) {
    if (ActivePage() != pg3D) return false;
    bool consumed = false;
    if (F3DFocus && Camera) {
        TCamera& c = *Camera;
        const bool pad = Shift & Qt::KeypadModifier;
        bool moved = true; // the camera, or the observer of the debug view
        // Without Num Lock the keypad's arrows are the arrow keys.
        switch (Key) {
        case Qt::Key_Left:
            c.Strafe(-0.1f);
            consumed = true;
            break;
        case Qt::Key_Right:
            c.Strafe(0.1f);
            consumed = true;
            break;
        case Qt::Key_Up:
            c.MoveForward(0.1f);
            consumed = true;
            break;
        case Qt::Key_Down:
            c.MoveForward(-0.1f);
            consumed = true;
            break;
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: {
            // Eye and target move along y together, so the camera shifts without tilting.
            const float d = Key == Qt::Key_PageUp ? -0.1f : 0.1f;
            c.FEye.y += d;
            c.FTarget.y += d;
            c.FDirty = true;
            break;
        }
        default:
            // Digits act only from the keypad. The same digits of the main row end here with moved
            // false and cause no redraw.
            moved = pad;
            if (pad) switch (Key) {
                case Qt::Key_1:
                    --c.FObserverOffset[2];
                    break;
                case Qt::Key_9:
                    ++c.FObserverOffset[2];
                    break;
                case Qt::Key_4:
                    --c.FObserverOffset[0];
                    break;
                case Qt::Key_6:
                    ++c.FObserverOffset[0];
                    break;
                case Qt::Key_8:
                    --c.FObserverOffset[1];
                    break;
                case Qt::Key_2:
                    ++c.FObserverOffset[1];
                    break;
                default:
                    moved = false;
                    break;
                }
        }
        if (moved) Redraw3DPage();
    }
    // These two keys need neither F3DFocus nor a camera, only a visible Script tab. The callbacks
    // are set by BuildDebugToolbar: F9 runs without animation, F8 goes through DebugKeyDown as on
    // the script view.
    if ((Key == Qt::Key_F8 || Key == Qt::Key_F9) && TabVisible(pgScript)) {
        if (Key == Qt::Key_F9) {
            if (OnScriptRun) OnScriptRun();
        } else if (OnScriptKey) {
            OnScriptKey(Key, Shift);
        }
        Redraw3DPage(); // the run or the step may have changed the model
        consumed = true;
    }
    return consumed;
}

// The target only: the camera's axes and its near plane follow at the next move, which
// the changed mark asks for.
void TfntVorkul::btn3D_RecenterClick() {
    if (!Camera || !FScript || !FScript->FObj) return;
    Camera->FTarget = FScript->FObj->FCenter;
    Camera->FDirty = true;
    Redraw3DPage();
}

// ---- events ----

bool TfntVorkul::filterPanelEvent(QEvent* Event) {
    // Both branches return false, so the panel still gets its events. Qt sends a double-click in
    // place of the second press, so the first press has already passed through here as a single
    // one.
    switch (Event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* e = static_cast<QMouseEvent*>(Event);
        const QPoint p = e->position().toPoint();
        pnlOglMouseDown(e->button(), Event->type() == QEvent::MouseButtonDblClick, p.x(), p.y());
        return false;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(Event);
        const QPoint p = e->position().toPoint();
        pnlOglMouseMove(e->buttons(), e->modifiers(), p.x(), p.y());
        return false;
    }
    default:
        return false;
    }
}

// The window sees keys and wheel turns before the control they go to (its key preview).
bool TfntVorkul::filterKeyPreview(QObject* Watched, QEvent* Event) {
    if (Event->type() != QEvent::KeyPress && Event->type() != QEvent::Wheel) return false;
    auto* w = qobject_cast<QWidget*>(Watched);
    // Keys and wheel turns for other top-level windows, such as dialogs, are left alone.
    if (!w || w->window() != this) return false;
    // An event the receiver left goes on to its parents: it is the same event.
    const quint64 time = static_cast<QInputEvent*>(Event)->timestamp();
    // The address alone does not identify an event, since a later one can be built at the same
    // place; the timestamp must match too. If the widget is then an ancestor of the first
    // receiver, this is the same event travelling up, and handling it again would move the camera
    // twice.
    if (Event == FPreviewEvent && time == FPreviewTime && FPreviewReceiver &&
        w != FPreviewReceiver) {
        for (QObject* o = FPreviewReceiver->parent(); o; o = o->parent())
            if (o == w) return false;
    }
    FPreviewEvent = Event;
    FPreviewReceiver = w;
    FPreviewTime = time;
    if (Event->type() == QEvent::Wheel) {
        auto* e = static_cast<QWheelEvent*>(Event);
        return FormMouseWheel(e->angleDelta().y());
    }
    auto* e = static_cast<QKeyEvent*>(Event);
    return FormKeyDown(e->key(), e->modifiers());
}

namespace {
// Passes keys and wheel turns to the window's preview. The window is its QObject parent and so
// deletes it; FWindow is a plain pointer that owns nothing.
class TKeyPreview : public QObject {
public:
    explicit TKeyPreview(TfntVorkul* Window) : QObject(Window), FWindow(Window) {}

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        // The filter may be called for every event of what it watches, so all other types leave
        // before Guard is entered.
        if (Event->type() != QEvent::KeyPress && Event->type() != QEvent::Wheel) return false;
        bool consumed = false;
        Guard([&] { consumed = FWindow->filterKeyPreview(Watched, Event); });
        return consumed;
    }

private:
    TfntVorkul* FWindow;
};
} // namespace

// The result belongs to the window and must not be deleted by the caller. It sees no events until
// it is passed to installEventFilter.
QObject* MakeKeyPreview(TfntVorkul* Window) {
    return new TKeyPreview(Window);
}

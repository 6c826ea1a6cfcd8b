// The 3D page's input and controls in the real window: camera moves by mouse, wheel and keys,
// picking the sample level's objects by double-click, the model and level toolbars, and the
// lights and paths drawn on the level.
#include "StillPage.h"
#include "WindowFixture.h"

#include "scene/u_Camera.h"
#include "scene/u_Level.h"
#include "scene/u_OglView.h"
#include "scene/u_TEA.h"
#include "script/u_Script.h"
#include "tests/support/FtlFixture.h"
#include "tests/support/PakFixture.h"
#include "tests/support/PictureFixtures.h"

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>
#include <QWheelEvent>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// Drives the real window through synthetic input and compares the result with expected camera
// values, model flags and pixels. The helpers share two globals, the panel pnlOgl that receives
// the events and the Camera that they move. Each test calls Start() and then selects a tree entry,
// since the 3D page, the shown script and the level it checks belong to that selection. Tests that
// read pixels wait for frames before they grab the panel, so that a click has reached the drawing.
const char* const Crate = "GAME\\GRAPH\\OBJ3D\\INTERACTIVE\\ITEMS\\SAMPLE_CRATE\\SAMPLE_CRATE.FTL";
const char* const Figure =
    "GAME\\GRAPH\\OBJ3D\\INTERACTIVE\\ITEMS\\SAMPLE_FIGURE\\SAMPLE_FIGURE.FTL";

// Adds nothing to the fixture; the name of its own gives these tests their own suite, which can be
// run by filter apart from the other window tests.
class ControlsTest : public WindowTest {};

// Builds the event by hand so that a test sets the causing button and the held buttons separately.
// Buttons is the state after the event: a press includes its button, a release leaves it out, a
// move passes NoButton as Button. Delivery is synchronous, so the handlers have run on return.
void mouse(QEvent::Type Type, QPoint At, Qt::MouseButton Button, Qt::MouseButtons Buttons,
           Qt::KeyboardModifiers Mods = {}) {
    QMouseEvent e(Type, QPointF(At), pnlOgl->mapToGlobal(QPointF(At)), Button, Buttons, Mods);
    QApplication::sendEvent(pnlOgl, &e);
}

// A drag from From to To with Buttons held (the press, then one move).
void drag(QPoint From, QPoint To, Qt::MouseButtons Buttons, Qt::KeyboardModifiers Mods = {}) {
    // A press event names one button only, while Buttons may hold several. Left wins over middle
    // and middle over right, so left and right together arrive as a left press with both bits set.
    const Qt::MouseButton first = Buttons & Qt::LeftButton     ? Qt::LeftButton
                                  : Buttons & Qt::MiddleButton ? Qt::MiddleButton
                                                               : Qt::RightButton;
    // No release follows, so a caller can go on with the same drag through another move and must
    // end it itself.
    mouse(QEvent::MouseButtonPress, From, first, Buttons, Mods);
    mouse(QEvent::MouseMove, To, Qt::NoButton, Buttons, Mods);
}

// Delta is the vertical wheel angle in Qt's unit of an eighth of a degree, so 120 is one notch of
// a common mouse and 60 half a notch. The pixel delta stays empty, as with a plain wheel.
void wheel(int Delta) {
    const QPoint at(50, 50);
    QWheelEvent e(QPointF(at), pnlOgl->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, Delta),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(pnlOgl, &e);
}

// The unsigned angle in radians, so a turn to either side gives the same value. Neither vector may
// have length zero, as the division would then give no usable cosine.
double angle(const TVector3& A, const TVector3& B) {
    const double d = DotProduct(A, B) / (VecLength(A.x, A.y, A.z) * VecLength(B.x, B.y, B.z));
    // Rounding can put the cosine of two parallel vectors slightly above 1, for which acos returns
    // NaN; the clamp keeps the result at 0.
    return std::acos(std::clamp(d, -1.0, 1.0));
}

// From the eye to the target, not normalised: its length is the viewing distance, which the turn
// cases check as well.
TVector3 forward() {
    TVector3 d;
    VecFromTo(Camera->FEye, Camera->FTarget, d);
    return d;
}

void expectNear(const TVector3& A, const TVector3& B, const char* What) {
    EXPECT_NEAR(A.x, B.x, 1e-4) << What;
    EXPECT_NEAR(A.y, B.y, 1e-4) << What;
    EXPECT_NEAR(A.z, B.z, 1e-4) << What;
}

// Relabels the grabbed bytes as a format without alpha before converting them, so the colours stay
// as drawn even where the panel's alpha is 0. Both formats have 32 bits a pixel, which the
// relabelling requires.
QImage frame() {
    QImage img = pnlOgl->grabFramebuffer().convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    img.reinterpretAsFormat(QImage::Format_RGBX8888);
    return img.convertToFormat(QImage::Format_RGB32);
}

// Walks the size of the first image and reads the second at the same places, so both must have the
// same size; the callers grab them without resizing the window in between.
int differing(const QImage& a, const QImage& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) ++n;
    return n;
}

// Pixels near a colour.
int pixelsOf(const QImage& Img, QColor C) {
    int n = 0;
    for (int y = 0; y < Img.height(); ++y)
        for (int x = 0; x < Img.width(); ++x) {
            const QColor p = Img.pixelColor(x, y);
            // Each channel must be less than 12 away, which allows for blending and rounding. For
            // (255, 204, 51) that accepts red from 244, green 193 to 215 and blue 40 to 62.
            if (std::abs(p.red() - C.red()) < 12 && std::abs(p.green() - C.green()) < 12 &&
                std::abs(p.blue() - C.blue()) < 12)
                ++n;
        }
    return n;
}

} // namespace

// Event in, camera change out, from the camera at (0, 0, -2) looking at the origin.
TEST_F(ControlsTest, InputMapsToCameraMoves) {
    TTestWindow& w = Start();
    w.SelectNode(Node(Crate));
    ASSERT_EQ(w.ActivePage(), pg3D);
    const QPoint p0(200, 150);
    struct Case {
        const char* what;
        std::function<void()> input;
        TVector3 eye, target; // NaN x: checked by turn
        double turn = 0;      // radians the view direction turned
        bool eyeStays = true;
    };
    // Marks the cases that check a turn instead of a position. NaN never equals itself, so the
    // loop has to recognise it with isnan.
    const float nan = std::nanf("");
    // The expected values follow from the viewing distance of 2: a pan or Ctrl drag of 64 pixels
    // moves 1 unit, a turn takes 1/128 radian a pixel (32 pixels give 0.25), and a wheel notch or
    // key moves 0.1. No wheel case follows the lone half notch, so nothing it may leave pending
    // can reach another case.
    const std::vector<Case> cases = {
        {"Ctrl + left drag: forward by up, strafe by right",
         [&] { drag(p0, p0 + QPoint(64, -64), Qt::LeftButton, Qt::ControlModifier); },
         {1, 0, -1},
         {1, 0, 1}},
        {"left drag sideways turns about the up axis",
         [&] { drag(p0, p0 + QPoint(-32, 0), Qt::LeftButton); },
         {nan, 0, 0},
         {},
         0.25},
        {"left drag up and down changes nothing",
         [&] { drag(p0, p0 + QPoint(0, 40), Qt::LeftButton); },
         {0, 0, -2},
         {0, 0, 0}},
        {"then sideways: measured from the press",
         [&] {
             drag(p0, p0 + QPoint(0, 40), Qt::LeftButton);
             // Goes on with the drag that is still held. Only the 64 pixels to the left count, 64
             // / 128 = 0.5 radian; the 40 pixels down add nothing.
             mouse(QEvent::MouseMove, p0 + QPoint(-64, 40), Qt::NoButton, Qt::LeftButton);
         },
         {nan, 0, 0},
         {},
         0.5},
        {"middle drag pans",
         [&] { drag(p0, p0 + QPoint(-64, 64), Qt::MiddleButton); },
         {1, -1, -2},
         {1, -1, 0}},
        {"right drag tilts about the right axis",
         [&] { drag(p0, p0 + QPoint(0, 16), Qt::RightButton); },
         {nan, 0, 0},
         {},
         0.125},
        {"left and right: the left drag",
         [&] { drag(p0, p0 + QPoint(-32, 16), Qt::LeftButton | Qt::RightButton); },
         {nan, 0, 0},
         {},
         0.25},
        {"wheel notch up", [] { wheel(120); }, {0, 0, -1.9f}, {0, 0, 0.1f}},
        {"wheel notch down", [] { wheel(-120); }, {0, 0, -2.1f}, {0, 0, -0.1f}},
        {"two half notches make one", [] { wheel(60), wheel(60); }, {0, 0, -1.9f}, {0, 0, 0.1f}},
        {"a half notch alone does nothing", [] { wheel(60); }, {0, 0, -2}, {0, 0, 0}},
        {"Left", [] { QTest::keyClick(pnlOgl, Qt::Key_Left); }, {-0.1f, 0, -2}, {-0.1f, 0, 0}},
        {"Right", [] { QTest::keyClick(pnlOgl, Qt::Key_Right); }, {0.1f, 0, -2}, {0.1f, 0, 0}},
        {"Up", [] { QTest::keyClick(pnlOgl, Qt::Key_Up); }, {0, 0, -1.9f}, {0, 0, 0.1f}},
        {"Down", [] { QTest::keyClick(pnlOgl, Qt::Key_Down); }, {0, 0, -2.1f}, {0, 0, -0.1f}},
        {"keypad Up without Num Lock",
         [] { QTest::keyClick(pnlOgl, Qt::Key_Up, Qt::KeypadModifier); },
         {0, 0, -1.9f},
         {0, 0, 0.1f}},
        {"Page Up", [] { QTest::keyClick(pnlOgl, Qt::Key_PageUp); }, {0, -0.1f, -2}, {0, -0.1f, 0}},
        {"Page Down",
         [] { QTest::keyClick(pnlOgl, Qt::Key_PageDown); },
         {0, 0.1f, -2},
         {0, 0.1f, 0}},
        {"Home does nothing", [] { QTest::keyClick(pnlOgl, Qt::Key_Home); }, {0, 0, -2}, {0, 0, 0}},
        {"drags on the panel while another page is in front do nothing",
         [&] {
             // sendEvent delivers to the panel even while another page covers it, so it is the
             // window's own page check that must ignore these drags.
             w.nbView->setCurrentIndex(pgInfo);
             drag(p0, p0 + QPoint(-32, 16), Qt::LeftButton);
             drag(p0, p0 + QPoint(-64, 64), Qt::MiddleButton);
             // The expected camera is the starting one, so coming back to the page must not move
             // it either.
             w.nbView->setCurrentIndex(pg3D);
         },
         {0, 0, -2},
         {0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Every case starts from the same camera, so an earlier one cannot shift its numbers. The
        // up vector is -Y: in this scene smaller Y is higher.
        Camera->LookAt({0, 0, -2}, {0, 0, 0}, {0, -1, 0});
        // A click without movement gives the 3D view the focus that the wheel and key cases depend
        // on, and leaves the camera where LookAt put it.
        mouse(QEvent::MouseButtonPress, QPoint(1, 1), Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, QPoint(1, 1), Qt::LeftButton, Qt::NoButton);
        ASSERT_TRUE(w.Focus3D());
        c.input();
        // Ends whatever the case left held, since drag() sends no release; the empty button state
        // says that nothing is down any more.
        mouse(QEvent::MouseButtonRelease, p0, Qt::LeftButton, Qt::NoButton);
        if (std::isnan(c.eye.x)) {
            // A turn keeps the eye in place and swings the target around it, so the angle to the
            // starting direction (0, 0, 2) is the turn and the distance must still be 2.
            expectNear(Camera->FEye, {0, 0, -2}, c.what);
            EXPECT_NEAR(angle(forward(), {0, 0, 2}), c.turn, 1e-4) << c.what;
            EXPECT_NEAR(VecLength(forward().x, forward().y, forward().z), 2, 1e-4) << c.what;
            EXPECT_TRUE(Camera->FDirty) << c.what;
        } else {
            expectNear(Camera->FEye, c.eye, c.what);
            expectNear(Camera->FTarget, c.target, c.what);
        }
    }
    // The turns move the camera's axes with the view: the forward axis follows the target.
    Camera->LookAt({0, 0, -2}, {0, 0, 0}, {0, -1, 0});
    // Turns 40 / 128 = 0.3125 radian sideways and then tilts 20 / 128 = 0.15625, so the tilt works
    // on a right axis that has already been turned.
    drag(p0, p0 + QPoint(-40, 0), Qt::LeftButton);
    drag(p0, p0 + QPoint(0, 20), Qt::RightButton);
    TVector3 f;
    // FForward is expected at unit length, while forward() still has the length 2.
    VecNormalize(forward(), f);
    expectNear(Camera->FForward, f, "forward axis after two turns");
    EXPECT_NEAR(DotProduct(Camera->FRight, Camera->FForward), 0, 1e-5);

    // Each numpad key moves the observer along its own axis; the same digit off the keypad
    // does nothing.
    const struct {
        Qt::Key Key;
        Qt::KeyboardModifiers Mods;
        int Offset[3];
    } pads[] = {
        {Qt::Key_1, Qt::KeypadModifier, {0, 0, -1}}, {Qt::Key_9, Qt::KeypadModifier, {0, 0, 1}},
        {Qt::Key_4, Qt::KeypadModifier, {-1, 0, 0}}, {Qt::Key_6, Qt::KeypadModifier, {1, 0, 0}},
        {Qt::Key_8, Qt::KeypadModifier, {0, -1, 0}}, {Qt::Key_2, Qt::KeypadModifier, {0, 1, 0}},
        {Qt::Key_5, Qt::KeypadModifier, {0, 0, 0}},  {Qt::Key_8, Qt::NoModifier, {0, 0, 0}},
    };
    for (const auto& c : pads) {
        // Cleared before each key, so the expected offset is that of a single press and does not
        // depend on the order of the table.
        Camera->FObserverOffset[0] = Camera->FObserverOffset[1] = Camera->FObserverOffset[2] = 0;
        QTest::keyClick(pnlOgl, c.Key, c.Mods);
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_EQ(Camera->FObserverOffset[axis], c.Offset[axis])
                << "key " << c.Key - Qt::Key_0 << (c.Mods ? " on the keypad" : "") << ", axis "
                << axis;
    }

    // Page Up and Page Down move the camera and go on to the focused control; the arrows
    // are the camera's alone.
    struct TKeyCount : QObject {
        int Keys = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            // Counts presses only, as a key click also sends a release. Returning false lets the
            // event go on to the panel as if the filter were not there.
            Keys += e->type() == QEvent::KeyPress;
            return false;
        }
    } reached;
    // The filter sits on the panel itself, so a count of 0 means that the key was taken before it
    // was delivered there.
    pnlOgl->installEventFilter(&reached);
    for (const auto& [key, passedOn] :
         {std::pair{Qt::Key_PageUp, true}, {Qt::Key_PageDown, true}, {Qt::Key_Up, false}}) {
        reached.Keys = 0;
        QTest::keyClick(pnlOgl, key);
        EXPECT_EQ(reached.Keys, passedOn ? 1 : 0) << QKeySequence(key).toString().toStdString();
    }
    pnlOgl->removeEventFilter(&reached);

    // With the tree pressed last, arrows and the wheel leave the camera alone.
    Camera->LookAt({0, 0, -2}, {0, 0, 0}, {0, -1, 0});
    QTest::mousePress(w.tvDir->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(w.tvDir->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(w.Focus3D());
    // Puts the 3D page in front again and reports the press on the tree directly, so that the
    // focus is the only thing that keeps the next wheel and key from the camera.
    w.nbView->setCurrentIndex(pg3D);
    w.tvDirMouseDown(QPoint(5, 5));
    // The same notch and arrow key moved the camera by 0.1 each in the table above.
    wheel(120);
    QTest::keyClick(pnlOgl, Qt::Key_Up);
    expectNear(Camera->FEye, {0, 0, -2}, "keys and wheel after a press on the tree");
    // Page Up still reaches the camera's state only with the 3D focus; F9 reaches the script.
    int runs = 0, steps = 0;
    w.OnScriptRun = [&] { ++runs; };
    // Counts F8 alone, so other keys handed to this callback do not disturb the result.
    w.OnScriptKey = [&](int key, Qt::KeyboardModifiers) { steps += key == Qt::Key_F8; };
    QTest::keyClick(pnlOgl, Qt::Key_F9);
    EXPECT_EQ(runs, 0) << "F9 without the Script tab";
    // F9 runs the script only while the Script tab is visible and the 3D page is in front. The
    // keys after this go to the panel and to the tree, since the shortcuts do not depend on which
    // of the two receives them.
    w.nbView->setTabVisible(pgScript, true);
    QTest::keyClick(pnlOgl, Qt::Key_F9);
    QTest::keyClick(w.tvDir, Qt::Key_F8);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(steps, 1);
    w.nbView->setCurrentIndex(pgInfo);
    QTest::keyClick(w.tvDir, Qt::Key_F9);
    EXPECT_EQ(runs, 1) << "F9 off the 3D page";

    // Recenter aims at the model's centre and marks the camera changed.
    w.nbView->setCurrentIndex(pg3D);
    Camera->LookAt({5, 5, 5}, {6, 6, 6}, {0, -1, 0});
    // Cleared after LookAt, so that a set flag at the end can only come from the button.
    Camera->FDirty = false;
    w.btn3D_Recenter->click();
    expectNear(Camera->FTarget, w.ShownScript()->FObj->FCenter, "Recenter");
    expectNear(Camera->FEye, {5, 5, 5}, "Recenter keeps the eye");
    EXPECT_TRUE(Camera->FDirty);
}

// A double-click on an object of the sample level selects it and leaves the camera; on empty
// space it selects nothing.
TEST_F(ControlsTest, DoubleClickPicksALevelObject) {
    TTestWindow& w = Start();
    w.SelectNode(Node(SampleEntry::LevelDlf));
    // The streamed text is evaluated only when the check fails, so an empty list is not indexed.
    ASSERT_TRUE(Box.Messages.empty()) << Box.Messages[0];
    ASSERT_EQ(w.ActivePage(), pg3D);
    ASSERT_EQ(w.cbObjLevel->count(), 2);
    EXPECT_EQ(w.cbObjLevel->itemText(0).toStdString(), "SAMPLE_CRATE_0001");
    EXPECT_EQ(w.cbObjLevel->itemText(1).toStdString(), "SAMPLE_LANTERN_0003");
    EXPECT_EQ(w.cbObjLevel->currentText().toStdString(), "");
    ASSERT_TRUE(WaitForFrames(*pnlOgl));
    // Kept as a pointer for comparison: a double-click that hits nothing must leave the same
    // script shown.
    TScriptObj* before = w.ShownScript();
    const TVector3 eye = Camera->FEye, target = Camera->FTarget;

    // Empty space (the walls are not picked): nothing.
    QTest::mouseDClick(pnlOgl, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(w.ShownScript(), before);
    EXPECT_EQ(w.cbObjLevel->currentText().toStdString(), "");

    // The lantern stands in the middle of the panel.
    QTest::mouseDClick(pnlOgl, Qt::LeftButton, {},
                       QPoint(pnlOgl->width() / 2, pnlOgl->height() / 2));
    // The pick is finished when the double-click returns; the window does not stay in picking
    // mode.
    EXPECT_FALSE(w.Picking());
    EXPECT_EQ(w.cbObjLevel->currentText().toStdString(), "SAMPLE_LANTERN_0003");
    TScriptObjBase* lantern = w.Level()->FindObject("SAMPLE_LANTERN_0003");
    // Compares pointers: the window shows the level's own object and not a copy, so the highlight
    // set on it is the one the level draws.
    EXPECT_EQ(w.ShownScript(), lantern);
    EXPECT_TRUE(lantern->FObj->FSelected);
    expectNear(Camera->FEye, eye, "a pick leaves the eye");
    expectNear(Camera->FTarget, target, "a pick leaves the target");
    ASSERT_TRUE(WaitForFrames(*pnlOgl));
    KeepScreen("pick-lantern");

    // Choosing the crate from the list aims the camera at it and moves the highlight.
    w.cbObjLevel->setCurrentIndex(0);
    // Changing the index from code does not send the signal of a user's choice, so the handler is
    // called directly.
    w.cbObjLevelChange();
    TScriptObjBase* crate = w.Level()->FindObject("SAMPLE_CRATE_0001");
    EXPECT_EQ(w.ShownScript(), crate);
    EXPECT_FALSE(lantern->FObj->FSelected);
    EXPECT_TRUE(crate->FObj->FSelected);
    // The list and the level's table differ in order: the crate is item 0 of the box but entry 1
    // here.
    const TVector3 at = w.Level()->FDlfObjects[1].Position;
    expectNear(Camera->FTarget, at, "choice: target");
    expectNear(Camera->FEye, {at.x, at.y, at.z - 0.5f}, "choice: half a unit before");

    // Typing a name (any case) chooses it; a name of no object only takes the highlights.
    Camera->LookAt({2, -1.5f, 1}, {2, -1.5f, 2}, {0, -1, 0});
    w.cbObjLevel->lineEdit()->clear();
    // Typed key by key in lower case; the object is found once the whole name stands there,
    // although the list holds it in capitals.
    QTest::keyClicks(w.cbObjLevel->lineEdit(), "sample_lantern_0003");
    EXPECT_EQ(w.ShownScript(), lantern);
    EXPECT_TRUE(lantern->FObj->FSelected);
    w.cbObjLevel->lineEdit()->clear();
    QTest::keyClicks(w.cbObjLevel->lineEdit(), "nobody");
    // The shown script and the highlight are separate: an unknown name removes the highlight but
    // keeps the last object's script.
    EXPECT_EQ(w.ShownScript(), lantern);
    EXPECT_FALSE(lantern->FObj->FSelected);
    ASSERT_TRUE(WaitForFrames(*pnlOgl));

    // The next selection gives the window a script of its own; the level's stays the level's.
    w.SelectNode(Node(Crate));
    // The lantern belongs to the level, so the window must not reuse it for the crate selected in
    // the tree.
    EXPECT_NE(w.ShownScript(), lantern);
    EXPECT_EQ(w.ActivePage(), pg3D);
}

// Each button and menu item changes the state it names.
TEST_F(ControlsTest, ButtonsAndMenusSetTheirState) {
    TTestWindow& w = Start();
    w.SelectNode(Node(Crate));
    ASSERT_EQ(w.ActivePage(), pg3D);
    // Refers to the model shown now; after the next selection the test takes a new reference
    // instead of using this one.
    T3DObject& m = *w.ShownScript()->FObj;
    EXPECT_TRUE(w.btn3D_Textured->isChecked());
    EXPECT_EQ(w.btn3D_Point->toolTip().toStdString(), "Vertex");
    struct Mode {
        QToolButton* button;
        uint8_t mode;
    };
    // Textured comes last because it is already down at the start: this way every click presses a
    // button that is up, and the click after the loop finds Textured down.
    for (const Mode c :
         {Mode{w.btn3D_Point, rmVertices}, Mode{w.btn3D_Wireframe, rmWireframe},
          Mode{w.btn3D_TextureVert, rmTexturedLines}, Mode{w.btn3D_Textured, rmTextured}}) {
        c.button->click();
        EXPECT_EQ(m.FRenderMode, c.mode);
        for (QToolButton* b :
             {w.btn3D_Point, w.btn3D_Wireframe, w.btn3D_Textured, w.btn3D_TextureVert})
            EXPECT_EQ(b->isChecked(), b == c.button);
    }
    w.btn3D_Textured->click(); // down: it goes up, the mode stays
    EXPECT_FALSE(w.btn3D_Textured->isChecked());
    EXPECT_EQ(m.FRenderMode, rmTextured);
    KeepScreen("model-toolbar");

    // The textures menu lists the crate's pictures; an item shows it and records the way back.
    w.popoMapsPopup();
    const QList<QAction*> items = w.popoMaps->actions();
    ASSERT_FALSE(items.empty());
    for (QAction* a : items) EXPECT_TRUE(NodeExists(w.ArxTree(), a->toolTip().toStdString()));
    // The tooltip holds the picture's full path in the tree. It is copied before the item is
    // triggered, as the selection changes with it.
    const std::string texture = items[0]->toolTip().toStdString();
    items[0]->trigger();
    EXPECT_EQ(w.ActivePage(), pgImage);
    EXPECT_EQ(w.SelectedNode(), FindNode(w.ArxTree(), texture));
    ASSERT_EQ(w.PredList().size(), 1u);
    EXPECT_TRUE(w.KeepHistory());

    // Animations: the figure with a table entry for its nod.
    w.SelectNode(Node(Figure));
    T3DObject& f = *w.ShownScript()->FObj;
    // Set on the loaded model after the selection, so the list box does not know it until the page
    // is entered again.
    f.SetAnimation("nod", "sample_figure_nod");
    w.nbView->setCurrentIndex(pgInfo);
    w.nbView->setCurrentIndex(pg3D); // the page change refills the list
    ASSERT_EQ(w.cbAnimation->count(), 1);
    EXPECT_EQ(w.cbAnimation->itemText(0).toStdString(), "nod");
    w.btAnimGo->click(); // down
    EXPECT_TRUE(f.FAnimating);
    w.cbAnimation->setCurrentIndex(0);
    // Sent by hand, because setCurrentIndex does not emit textActivated.
    emit w.cbAnimation->textActivated("nod");
    EXPECT_TRUE(f.FAnimation != nullptr);
    EXPECT_EQ(f.FAnimationFile, "sample_figure_nod");
    // Choosing an animation puts the frame back to -1 and leaves playback on.
    EXPECT_EQ(f.FCurrentFrame, -1);
    EXPECT_TRUE(f.FAnimating);
    // Stepping counts only while paused: the first click is ignored, and the one after Pause sets
    // FStepOnce.
    w.btnNextFrame->click();
    EXPECT_FALSE(f.FStepOnce) << "Next Frame while playing";
    w.btnPause->click();
    EXPECT_TRUE(f.FPaused);
    w.btnNextFrame->click();
    EXPECT_TRUE(f.FStepOnce);
    ASSERT_TRUE(WaitForFrames(*pnlOgl));
    KeepScreen("figure-animation");
    w.btnPause->click();
    EXPECT_FALSE(f.FPaused);
    w.btAnimGo->click(); // up: playback stops
    EXPECT_FALSE(f.FAnimating);

    // The level toolbar's switches.
    w.SelectNode(Node(SampleEntry::LevelDlf));
    TArx_Level& level = *w.Level();
    EXPECT_TRUE(w.btnLvlVertexLight->isChecked());
    // Vertex lighting starts switched on, unlike the other switches here, so the first click turns
    // it off.
    w.btnLvlVertexLight->click();
    EXPECT_FALSE(level.FVertexLighting);
    w.btnLvlVertexLight->click();
    EXPECT_TRUE(level.FVertexLighting);
    w.btnFilDeFer->click();
    // The line mode is kept by the panel and not by the level; the debug switch below must reach
    // both.
    EXPECT_TRUE(pnlOgl->FPolygonLines);
    ASSERT_TRUE(WaitForFrames(*pnlOgl));
    KeepScreen("level-wireframe");
    w.btnFilDeFer->click();
    EXPECT_FALSE(pnlOgl->FPolygonLines);
    w.btnDebug->click();
    EXPECT_TRUE(level.FDebug);
    EXPECT_TRUE(pnlOgl->DebugView());
    w.btnDebug->click();
    EXPECT_FALSE(level.FDebug);
    EXPECT_EQ(w.btnLvlLight->text().toStdString(), "L");
    EXPECT_TRUE(w.btnLvlLight->isVisible());
    w.btnLvlLight->click();
    EXPECT_TRUE(level.FShowLights);
    w.btnLvlPath->click();
    EXPECT_TRUE(level.FShowPaths);
    w.btnLvlLight->click();
    w.btnLvlPath->click();
    EXPECT_FALSE(level.FShowLights);
    EXPECT_FALSE(level.FShowPaths);
}

// The light and path buttons draw the sample level's light (in its colour) and path.
TEST_F(ControlsTest, LightsAndPathsShowOnTheLevel) {
    TTestWindow& w = Start();
    w.SelectNode(Node(SampleEntry::LevelDlf));
    ASSERT_EQ(w.ActivePage(), pg3D);
    ASSERT_TRUE(WaitForFrames(*pnlOgl));
    const QImage plain = frame();
    const QColor light(255, 204, 51), path(255, 128, 0);
    // Nothing in the plain frame may come near the light's colour, otherwise the count after the
    // click would prove nothing.
    EXPECT_EQ(pixelsOf(plain, light), 0);
    w.btnLvlLight->click();
    ASSERT_TRUE(WaitForFrames(*pnlOgl));
    const QImage lit = frame();
    EXPECT_GT(pixelsOf(lit, light), 9);
    w.btnLvlPath->click();
    ASSERT_TRUE(WaitForFrames(*pnlOgl));
    const QImage both = frame();
    EXPECT_GT(pixelsOf(both, path), 40);
    // Comparing with the frame that already has the lights shows that the path added pixels of its
    // own.
    EXPECT_GT(differing(lit, both), 40);
    KeepScreen("level-lights-paths");
    w.btnLvlLight->click();
    w.btnLvlPath->click();
    ASSERT_TRUE(WaitForFrames(*pnlOgl));
    // With both switches off the frame must match the first one in every pixel, which works
    // because neither the camera nor the panel size changes during the test.
    EXPECT_EQ(differing(plain, frame()), 0);
}

// The textures menu: a BMP name the tree holds as JPG lists the JPG; a missing texture is left
// out, and so is a folder of the texture's name (a JPG beside it is listed, decoded as JPEG,
// and the textures after it still come); a TGA texture shows its picture.
TEST_F(ControlsTest, TexturesMenuFindsJpgsForBmpNamesAndLeavesOutMissingOnes) {
    const std::string tex = "GRAPH\\obj3d\\textures\\";
    TFtlModel m = GridModel(2, 2, 4);
    m.Textures = {tex + "stone_disc.bmp", tex + "missing.bmp", tex + "torch.tga",
                  tex + "lone.bmp",       tex + "shelf.bmp",   tex + "sample_crate.bmp"};
    for (const char* folder : {"lone.bmp", "shelf.bmp"}) {
        const auto dir = Game.Folder / "graph/obj3d/textures" / folder;
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "notes.txt") << "x";
    }
    const TBytes jpeg = WriteJpeg(MakePatternBitmap(16, 16, 24));
    const char* const path = "GAME\\GRAPH\\OBJ3D\\INTERACTIVE\\ITEMS\\MAPS\\MAPS.FTL";
    std::ofstream(Game.Folder / "maps.pak", std::ios::binary) << BuildPak(
        {{path, BuildFtl(m)}, {tex + "shelf.jpg", std::string(jpeg.begin(), jpeg.end())}},
        Game.Key);
    TTestWindow& w = Start();
    w.SelectNode(Node(path));
    ASSERT_EQ(w.ActivePage(), pg3D);
    w.btnMaps->click();
    ASSERT_TRUE(Box.Messages.empty()) << Box.Messages[0];
    std::vector<std::string> hints;
    for (QAction* a : w.popoMaps->actions()) hints.push_back(a->toolTip().toStdString());
    const std::vector<std::string> want = {tex + "stone_disc.jpg", tex + "torch.tga",
                                           tex + "shelf.jpg", tex + "sample_crate.bmp"};
    EXPECT_EQ(hints, want);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.popoMaps, 30000));
    KeepScreen("textures-menu");
    w.popoMaps->close();
    w.popoMaps->actions()[0]->trigger();
    EXPECT_EQ(w.ActivePage(), pgImage);
    EXPECT_EQ(GetNodePath(w.SelectedNode()), "GRAPH\\obj3d\\textures\\stone_disc.jpg");
}

// Every kind of input and every button of the model page draws the page once; in between the
// still model draws nothing.
TEST_F(ControlsTest, EachChangeOfTheModelPageIsDrawnOnce) {
    TTestWindow& w = Start();
    w.SelectNode(Node(Crate));
    ASSERT_EQ(w.ActivePage(), pg3D);
    TFrameClock clock;
    TDrawCount drawn(*pnlOgl);
    const QPoint p0(200, 150);
    auto release = [&](Qt::MouseButton b) {
        mouse(QEvent::MouseButtonRelease, p0, b, Qt::NoButton);
    };
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"left drag",
         [&] {
             drag(p0, p0 + QPoint(-16, 0), Qt::LeftButton);
             release(Qt::LeftButton);
         }},
        {"Ctrl + left drag",
         [&] {
             drag(p0, p0 + QPoint(8, -8), Qt::LeftButton, Qt::ControlModifier);
             release(Qt::LeftButton);
         }},
        {"middle drag",
         [&] {
             drag(p0, p0 + QPoint(8, 8), Qt::MiddleButton);
             release(Qt::MiddleButton);
         }},
        {"right drag",
         [&] {
             drag(p0, p0 + QPoint(0, 16), Qt::RightButton);
             release(Qt::RightButton);
         }},
        {"wheel", [] { wheel(120); }},
        {"Left", [] { QTest::keyClick(pnlOgl, Qt::Key_Left); }},
        {"Up", [] { QTest::keyClick(pnlOgl, Qt::Key_Up); }},
        {"Page Down", [] { QTest::keyClick(pnlOgl, Qt::Key_PageDown); }},
        {"Center Object", [&] { w.btn3D_Recenter->click(); }},
        {"Vertex", [&] { w.btn3D_Point->click(); }},
        {"WireFrame", [&] { w.btn3D_Wireframe->click(); }},
        {"Face + Line", [&] { w.btn3D_TextureVert->click(); }},
        {"Face", [&] { w.btn3D_Textured->click(); }},
    };
    for (const auto& [what, change] : changes) {
        const QImage before = frame();
        EXPECT_TRUE(DrawnThenStill(drawn, clock, change)) << what;
        EXPECT_GT(differing(frame(), before), 0) << what << ": the picture stays as it was";
    }
    // A press alone (it takes the camera keys) and a move without a button change nothing.
    EXPECT_TRUE(StandsStill(drawn, clock));
    const int count = drawn.Count;
    mouse(QEvent::MouseButtonPress, p0, Qt::LeftButton, Qt::LeftButton);
    release(Qt::LeftButton);
    mouse(QEvent::MouseMove, p0 + QPoint(20, 20), Qt::NoButton, Qt::NoButton);
    ASSERT_TRUE(clock.Tick(10));
    EXPECT_EQ(drawn.Count, count);
}

// A playing animation draws a frame every refresh; paused it stands still, and Next Frame,
// Play again and stopping draw once each.
TEST_F(ControlsTest, APlayingAnimationIsDrawnEveryRefreshAndAPausedOneOnce) {
    TTestWindow& w = Start();
    w.SelectNode(Node(Figure));
    ASSERT_EQ(w.ActivePage(), pg3D);
    T3DObject& f = *w.ShownScript()->FObj;
    f.SetAnimation("nod", "sample_figure_nod");
    w.nbView->setCurrentIndex(pgInfo);
    w.nbView->setCurrentIndex(pg3D);
    TFrameClock clock;
    TDrawCount drawn(*pnlOgl);
    ASSERT_TRUE(StandsStill(drawn, clock));

    auto playing = [&](const char* What) {
        // Never faster than the clock's loop, and about as fast when the machine keeps up.
        ASSERT_TRUE(clock.Tick(3));
        const int before = drawn.Count;
        ASSERT_TRUE(clock.Tick(30));
        const int frames = drawn.Count - before;
        EXPECT_GE(frames, 10) << What;
        EXPECT_LE(frames, 33) << What;
    };
    w.btAnimGo->click(); // down
    w.cbAnimation->setCurrentIndex(0);
    emit w.cbAnimation->textActivated("nod");
    ASSERT_TRUE(f.FAnimation && f.FAnimating);
    playing("playing");
    const int32_t at = f.FCurrentFrame;
    EXPECT_GE(at, 0);
    KeepScreen("figure-playing");

    w.btnPause->click();
    ASSERT_TRUE(StandsStill(drawn, clock, 3)) << "paused";
    const int32_t paused = f.FCurrentFrame;
    EXPECT_TRUE(DrawnThenStill(drawn, clock, [&] { w.btnNextFrame->click(); })) << "Next Frame";
    EXPECT_EQ(f.FCurrentFrame, (paused + 1) % f.FAnimation->FrameCount());
    w.btnPause->click(); // up: it plays on
    playing("playing on");
    w.btAnimGo->click(); // up: playback stops, the model stands in its rest pose
    EXPECT_FALSE(f.FAnimating);
    ASSERT_TRUE(StandsStill(drawn, clock, 3)) << "stopped";
    EXPECT_TRUE(DrawnThenStill(drawn, clock, [&] {
        w.btAnimGo->click(); // down again: the animation starts again
        w.btAnimGo->click(); // and stops
    })) << "Play and stop";
}

// The level toolbar, the object list, a pick and a silent run each draw the level once; the
// still level draws nothing, and the caption's frame rate reads 0 with the room count kept.
TEST_F(ControlsTest, EachChangeOfTheLevelPageIsDrawnOnce) {
    TTestWindow& w = Start();
    w.SelectNode(Node(SampleEntry::LevelDlf));
    ASSERT_EQ(w.ActivePage(), pg3D);
    ASSERT_EQ(w.cbObjLevel->count(), 2);
    TFrameClock clock;
    TDrawCount drawn(*pnlOgl);
    ASSERT_TRUE(StandsStill(drawn, clock));
    ASSERT_TRUE(WaitFor([&] { return w.windowTitle().endsWith(" [0 fps]"); }))
        << w.windowTitle().toStdString();
    const std::string rooms = w.CaptionText();
    EXPECT_EQ(w.windowTitle().toStdString(), rooms + " [0 fps]");
    EXPECT_GT(std::atoi(rooms.c_str()), 0) << rooms;

    const QPoint centre(pnlOgl->width() / 2, pnlOgl->height() / 2);
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"double-click on the lantern",
         [&] { QTest::mouseDClick(pnlOgl, Qt::LeftButton, {}, centre); }},
        {"F9", [] { QTest::keyClick(pnlOgl, Qt::Key_F9); }},
        {"F8", [] { QTest::keyClick(pnlOgl, Qt::Key_F8); }},
        {"a run that lets the window's events in between its lines",
         [&] { EXPECT_TRUE(w.RunScript(-1)); }},
        {"the crate from the list",
         [&] {
             w.cbObjLevel->setCurrentIndex(0);
             emit w.cbObjLevel->textActivated(w.cbObjLevel->itemText(0));
         }},
        {"V", [&] { w.btnLvlVertexLight->click(); }},
        {":o)", [&] { w.btnFilDeFer->click(); }},
        {"Bug", [&] { w.btnDebug->click(); }},
        {"keypad 4 moves the observer",
         [] { QTest::keyClick(pnlOgl, Qt::Key_4, Qt::KeypadModifier); }},
        {"L", [&] { w.btnLvlLight->click(); }},
        {"P", [&] { w.btnLvlPath->click(); }},
    };
    for (const auto& [what, change] : changes)
        EXPECT_TRUE(DrawnThenStill(drawn, clock, change)) << what;
    EXPECT_EQ(w.cbObjLevel->currentText().toStdString(), "SAMPLE_CRATE_0001");
    EXPECT_TRUE(w.Level()->FDebug);
    KeepScreen("level-still-after-changes");
}

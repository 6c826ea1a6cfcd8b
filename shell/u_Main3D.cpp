// The 3D page's controls: the level toolbar (lighting, wireframe, debug view, the level's
// objects, lights and paths), the model toolbar (render modes, the textures menu, Recenter,
// the animations), and the camera placed in front of a newly loaded model.
#include "archive/u_PakPicture.h"
#include "archive/u_PakTree.h"
#include "platform/Text1252.h"
#include "platform/qt/QtText.h"
#include "scene/u_Camera.h"
#include "scene/u_Level.h"
#include "scene/u_OglView.h"
#include "scene/u_TEA.h"
#include "script/u_Script.h"
#include "shell/u_Guard.h"
#include "shell/u_Main.h"
#include "shell/u_Picture.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>
#include <QWidgetAction>

#include <algorithm>

// Two units in front of the model's centre, looking along +z, whether or not a model was
// found (the centre of a model that was not found is the one it had).
bool TfntVorkul::LoadScriptModel() {
    // FScript and its FObj must be set before the call, since neither is tested here. The centre
    // is read after LoadMesh, so a model that has just been loaded is framed by its own centre.
    const bool result = FScript->LoadMesh();
    const TVector3 c = FScript->FObj->FCenter;
    // The up vector is (0, -1, 0) because y grows downwards in this world. A centre of (10, 5, 30)
    // puts the eye at (10, 5, 28).
    if (Camera) Camera->LookAt({c.x, c.y, c.z - 2}, c, {0, -1, 0});
    return result;
}

// A level draws its visible objects (with their hosts and guests), as the last frame found
// them; a camera move that shows others asks for its own frame.
bool TfntVorkul::PictureMoves() const {
    if (FLevel && FLevel->FLoaded) {
        for (const TScriptObjBase* o : FLevel->FVisibleObjects)
            if (o->FObj && o->FObj->Playing()) return true;
        return false;
    }
    return FScript && FScript->FObj && FScript->FObj->FLoaded && FScript->FObj->Playing();
}

namespace {

// The toolbars' buttons and lists are this high, the toolbars with nothing around them.
constexpr int ToolbarHeight = 24;

// One value for each model toolbar button that carries a picture. A new value needs a case in
// picture() and a row in the table of Build3DToolbars.
enum class TPicture { Point, Wireframe, Textured, TextureVert, Maps, Recenter, Play, Pause, Next };

// The model toolbar's pictures, drawn here.
QIcon picture(TPicture Kind) {
    // Coordinates below are in this 20 by 20 square. A new pixmap's contents are undefined, so it
    // is cleared to transparent before painting, which also lets the button's own background show
    // around the drawing.
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QColor ink(30, 30, 30), fill(80, 130, 200), warm(210, 150, 60);
    // The four render mode pictures share this triangle and differ only in pen and brush, so they
    // read as one group.
    const QPolygonF tri({QPointF(3, 16), QPointF(10, 3), QPointF(17, 16)});
    switch (Kind) {
    case TPicture::Point:
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        // A QPolygonF is a list of points, so the loop puts one dot on each corner.
        for (const QPointF& c : tri) p.drawEllipse(c, 1.8, 1.8);
        break;
    case TPicture::Wireframe:
        p.setPen(QPen(ink, 1.4));
        p.setBrush(Qt::NoBrush);
        p.drawPolygon(tri);
        // The line from the apex to the middle of the base splits the outline in two, to suggest a
        // mesh rather than a single triangle.
        p.drawLine(QPointF(10, 3), QPointF(10, 16));
        break;
    case TPicture::Textured:
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawPolygon(tri);
        break;
    case TPicture::TextureVert:
        p.setPen(QPen(ink, 1.4));
        p.setBrush(fill);
        p.drawPolygon(tri);
        break;
    case TPicture::Maps:
        // Sixteen squares of 4 pixels fill the area from 2 to 18. The parity of x + y alternates
        // the colours: (0, 0) is even and warm, (1, 0) is odd and blue.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                p.fillRect(QRectF(2 + 4 * x, 2 + 4 * y, 4, 4), (x + y) % 2 ? fill : warm);
        // The frame comes after the squares, which would otherwise paint over its inner half.
        p.setPen(QPen(ink, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(2, 2, 16, 16));
        break;
    case TPicture::Recenter:
        p.setPen(QPen(ink, 1.4));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(10, 10), 6, 6);
        p.drawLine(QPointF(10, 1), QPointF(10, 6));
        p.drawLine(QPointF(10, 14), QPointF(10, 19));
        p.drawLine(QPointF(1, 10), QPointF(6, 10));
        p.drawLine(QPointF(14, 10), QPointF(19, 10));
        p.setBrush(warm);
        p.drawEllipse(QPointF(10, 10), 1.6, 1.6);
        break;
    case TPicture::Play:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 140, 60));
        p.drawPolygon(QPolygonF({QPointF(5, 3), QPointF(16, 10), QPointF(5, 17)}));
        break;
    case TPicture::Pause:
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawRect(QRectF(5, 4, 3.5, 12));
        p.drawRect(QRectF(11.5, 4, 3.5, 12));
        break;
    case TPicture::Next:
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawPolygon(QPolygonF({QPointF(4, 4), QPointF(12, 10), QPointF(4, 16)}));
        p.drawRect(QRectF(13, 4, 3, 12));
        break;
    }
    return QIcon(pm);
}

// Makes a button, appends it to Row and returns it; Parent owns it. An empty Hint gives no
// tooltip. Toggles decides whether the button stays down, which the handlers that read isChecked()
// depend on.
QToolButton* speedButton(QWidget* Parent, QLayout* Row, const QString& Hint, bool Toggles) {
    auto* b = new QToolButton(Parent);
    b->setToolTip(Hint);
    b->setCheckable(Toggles);
    b->setAutoRaise(true);
    // A click leaves the keyboard focus where it was, for instance in the text of one of the
    // lists.
    b->setFocusPolicy(Qt::NoFocus);
    b->setIconSize(QSize(20, 20));
    b->setFixedHeight(ToolbarHeight);
    // A button is at least square, and a longer label can still widen it.
    b->setMinimumWidth(ToolbarHeight);
    Row->addWidget(b);
    return b;
}

// Makes an editable list, so a name can be typed as well as chosen. Width is a minimum, not a
// fixed size.
QComboBox* comboBox(QWidget* Parent, QLayout* Row, int Width) {
    auto* c = new QComboBox(Parent);
    c->setEditable(true);
    // Typed text is not added as an item. The lists hold just what the Fill methods put in, and
    // cbObjLevelChange relies on that when it looks the text up among the items.
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setMinimumWidth(Width);
    c->setMaxVisibleItems(24);
    c->setFixedHeight(ToolbarHeight);
    Row->addWidget(c);
    return c;
}

// One picture of the textures menu: its bitmap on the menu's colour, or on the highlight's
// while the mouse is on it; a click closes the menu and runs the item.
class TMapsItem : public QWidget {
public:
    // Picture has been moved from by the time the body runs, so the size is taken from FPicture.
    // One pixel is added on each side: a 64 by 64 picture gives a 66 by 66 widget, drawn at (1,
    // 1).
    TMapsItem(QImage Picture, QWidgetAction* Action, QMenu* Menu)
        : FPicture(std::move(Picture)), FAction(Action), FMenu(Menu) {
        setFixedSize(FPicture.width() + 2, FPicture.height() + 2);
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().color(FHot ? QPalette::Highlight : QPalette::Window));
        p.drawImage(1, 1, FPicture);
    }
    void enterEvent(QEnterEvent*) override {
        FHot = true;
        // update() only asks for a repaint; paintEvent then picks the background from FHot.
        update();
    }
    void leaveEvent(QEvent*) override {
        FHot = false;
        update();
    }
    void mouseReleaseEvent(QMouseEvent* E) override {
        // The release of another button neither closes the menu nor runs the item.
        if (E->button() != Qt::LeftButton) return;
        // The menu is closed first because trigger() runs the connected handler at once, and that
        // handler moves the program to another node. Closing does not delete the items; they last
        // until the menu is next refilled.
        FMenu->close();
        FAction->trigger();
    }

private:
    QImage FPicture;
    // Neither pointer is owned. The action owns this widget as its default widget, and the menu is
    // the action's parent, so both outlive it.
    QWidgetAction* FAction;
    QMenu* FMenu;
    bool FHot = false;
};

// Strict ordering for the sort, byte by byte, with a to z folded to capitals: "apple" comes before
// "Bob" because 65 is less than 66. A name that is the start of another comes first.
bool lessText(const std::string& A, const std::string& B) {
    return std::lexicographical_compare(A.begin(), A.end(), B.begin(), B.end(), [](char a, char b) {
        auto up = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
        // The bytes are compared as unsigned. Byte 0xE9 counts as 233 and sorts after "Z" (90); as
        // a signed char it would be -23 and sort before all ASCII letters.
        return uint8_t(up(a)) < uint8_t(up(b));
    });
}

} // namespace

// The level object names sorted as the list shows them: ASCII case-insensitive, equal
// names in the level's order.
std::vector<std::string> SortedObjectNames(const TArx_Level& Level) {
    // The names are copied and the copy is sorted. FObjects itself must keep its order, because
    // PickAt uses the picked number as an index into it.
    std::vector<std::string> names;
    names.reserve(Level.FObjects.size());
    for (const auto& o : Level.FObjects) names.push_back(o.first);
    std::stable_sort(names.begin(), names.end(), lessText);
    return names;
}

void TfntVorkul::Build3DToolbars(QWidget* Page) {
    auto connectClick = [this](QToolButton* b, void (TfntVorkul::*Handler)()) {
        connect(b, &QToolButton::clicked, this,
                [this, Handler] { Guard([&] { (this->*Handler)(); }); });
    };
    auto connectCombo = [this](QComboBox* c, void (TfntVorkul::*Handler)()) {
        connect(c, &QComboBox::textActivated, this,
                [this, Handler] { Guard([&] { (this->*Handler)(); }); });
        connect(c->lineEdit(), &QLineEdit::textEdited, this,
                [this, Handler] { Guard([&] { (this->*Handler)(); }); });
    };

    // The level toolbar.
    auto* level = new QHBoxLayout(pnlZapLevel);
    level->setContentsMargins(2, 0, 2, 0);
    level->setSpacing(2);
    btnLvlVertexLight = speedButton(pnlZapLevel, level, "Show / Hide vertex Lighting", true);
    btnLvlVertexLight->setText("V");
    btnLvlVertexLight->setChecked(true);
    btnFilDeFer = speedButton(pnlZapLevel, level, QString(), true);
    btnFilDeFer->setText(":o)");
    btnDebug = speedButton(pnlZapLevel, level, QString(), true);
    btnDebug->setText("Bug");
    cbObjLevel = comboBox(pnlZapLevel, level, 220);
    btnLvlLight = speedButton(pnlZapLevel, level, QString(), true);
    btnLvlLight->setText("L");
    btnLvlPath = speedButton(pnlZapLevel, level, QString(), true);
    btnLvlPath->setText("P");
    level->addStretch(1);
    connectClick(btnLvlVertexLight, &TfntVorkul::btnLvlVertexLightClick);
    connectClick(btnFilDeFer, &TfntVorkul::btnFilDeFerClick);
    connect(btnDebug, &QToolButton::toggled, this, [this](bool down) {
        if (FLevel) FLevel->FDebug = down;
        Redraw3DPage();
    });
    connectCombo(cbObjLevel, &TfntVorkul::cbObjLevelChange);
    connectClick(btnLvlLight, &TfntVorkul::btnLvlLightClick);
    connectClick(btnLvlPath, &TfntVorkul::btnLvlPathClick);

    // The model toolbar.
    pnlZap = new QWidget(Page);
    pnlZap->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    Page->layout()->addWidget(pnlZap);
    auto* model = new QHBoxLayout(pnlZap);
    model->setContentsMargins(2, 0, 2, 0);
    model->setSpacing(2);
    btn3D_Point = speedButton(pnlZap, model, "Vertex", true);
    btn3D_Wireframe = speedButton(pnlZap, model, "WireFrame", true);
    btn3D_Textured = speedButton(pnlZap, model, "Face", true);
    btn3D_TextureVert = speedButton(pnlZap, model, "Face + Line", true);
    btn3D_Textured->setChecked(true);
    btnMaps = speedButton(pnlZap, model, "Textures", false);
    btn3D_Recenter = speedButton(pnlZap, model, "Center Object", false);
    cbAnimation = comboBox(pnlZap, model, 160);
    btAnimGo = speedButton(pnlZap, model, "Play animation", true);
    btnPause = speedButton(pnlZap, model, "Pause animation", true);
    btnNextFrame = speedButton(pnlZap, model, "Next Frame", false);
    model->addStretch(1);
    const std::pair<QToolButton*, TPicture> pictures[] = {
        {btn3D_Point, TPicture::Point},
        {btn3D_Wireframe, TPicture::Wireframe},
        {btn3D_Textured, TPicture::Textured},
        {btn3D_TextureVert, TPicture::TextureVert},
        {btnMaps, TPicture::Maps},
        {btn3D_Recenter, TPicture::Recenter},
        {btAnimGo, TPicture::Play},
        {btnPause, TPicture::Pause},
        {btnNextFrame, TPicture::Next}};
    for (const auto& [b, kind] : pictures) b->setIcon(picture(kind));
    connectClick(btn3D_Point, &TfntVorkul::btn3D_PointClick);
    connectClick(btn3D_Wireframe, &TfntVorkul::btn3D_WireframeClick);
    connectClick(btn3D_Textured, &TfntVorkul::btn3D_TexturedClick);
    connectClick(btn3D_TextureVert, &TfntVorkul::btn3D_TextureVertClick);
    connectClick(btnMaps, &TfntVorkul::btnMapsClick);
    connectClick(btn3D_Recenter, &TfntVorkul::btn3D_RecenterClick);
    connectCombo(cbAnimation, &TfntVorkul::cbAnimationChange);
    connectClick(btAnimGo, &TfntVorkul::btAnimGoClick);
    connectClick(btnPause, &TfntVorkul::btnPauseClick);
    connectClick(btnNextFrame, &TfntVorkul::btnNextFrameClick);
    popoMaps = new QMenu(this);
}

// ---- render modes ----

// The four buttons of one group, all of which may be up: a click puts the clicked one down
// and the others up, or raises it when it was down; the mode is set either way.
void TfntVorkul::renderModeClick(QToolButton* Button, uint8_t Mode) {
    if (Button->isChecked())
        for (QToolButton* b : {btn3D_Point, btn3D_Wireframe, btn3D_Textured, btn3D_TextureVert})
            if (b != Button) b->setChecked(false);
    if (FScript && FScript->FObj) FScript->FObj->FRenderMode = Mode;
    Redraw3DPage();
}

void TfntVorkul::btn3D_PointClick() {
    renderModeClick(btn3D_Point, rmVertices);
}
void TfntVorkul::btn3D_WireframeClick() {
    renderModeClick(btn3D_Wireframe, rmWireframe);
}
void TfntVorkul::btn3D_TexturedClick() {
    renderModeClick(btn3D_Textured, rmTextured);
}
void TfntVorkul::btn3D_TextureVertClick() {
    renderModeClick(btn3D_TextureVert, rmTexturedLines);
}

// ---- the textures menu ----

void TfntVorkul::btnMapsClick() {
    // The menu is filled before it is shown, because popup() works out its size from the items. It
    // opens one pixel below the button.
    popoMapsPopup();
    popoMaps->popup(btnMaps->mapToGlobal(QPoint(0, btnMaps->height() + 1)));
}

void TfntVorkul::popoMapsPopup() {
    popoMaps->clear();
    if (!FScript || !FScript->FObj) return;
    const T3DObject& m = *FScript->FObj;
    for (int i = 0; i < m.TextureCount(); ++i) {
        std::string name = m.TextureName(i);
        if (name.empty()) continue;
        // A folder of that name is no picture: the name's JPEG is looked for instead.
        auto fileOf = [this](const std::string& Path) {
            TTreeNode* n = FindNodeExact(FArxTree, Path);
            return n && !n->IsFolder() ? n : nullptr;
        };
        TTreeNode* node = fileOf(name);
        if (!node) {
            name = RemoveExt(name) + ".jpg";
            node = fileOf(name);
        }
        if (!node) continue;
        // The decoder follows the entry found.
        const std::string ext = UpperCase(ExtractExt(node->Text));
        // TGA textures decode as TGA (the texture cache reads them so too); others as JPEG.
        const std::unique_ptr<TBitmap> bitmap = ext == ".BMP"   ? LoadBmpNode(node)
                                                : ext == ".TGA" ? LoadTgaNode(node)
                                                                : LoadJpegNode(node);
        if (!bitmap) continue;
        QImage keyed = KeyOutBlack(PictureToImage(*bitmap));
        auto* item = new QWidgetAction(popoMaps);
        item->setToolTip(ToQString(name));
        item->setDefaultWidget(new TMapsItem(std::move(keyed), item, popoMaps));
        connect(item, &QAction::triggered, this,
                [this, name] { Guard([&] { mnuPopoMapsClick(name); }); });
        popoMaps->addAction(item);
    }
}

void TfntVorkul::mnuPopoMapsClick(const std::string& Hint) {
    // PushPred runs while the former node is still the selected one. The node is looked up again
    // by name at the click, so the menu holds no node pointers.
    PushPred();
    ProgramSelect(FindFileNode(FArxTree, Hint));
}

// ---- animations ----

void TfntVorkul::cbAnimationChange() {
    // This runs for each typed character too, so the text given to AnimationFile can be an
    // unfinished name.
    if (!FScript || !FScript->FObj) return;
    T3DObject& m = *FScript->FObj;
    const std::string id = FromQString(cbAnimation->currentText());
    m.LoadAnimation(m.AnimationFile(id), FArxTree);
    // A new animation starts over from the beginning, and it plays only if the Play button is
    // down.
    btAnimGoClick();
}

void TfntVorkul::btAnimGoClick() {
    // Both directions of the button come here: the view's animation and the model's current frame
    // are reset in either case, and the button's state then decides whether the model animates.
    if (!FScript || !FScript->FObj) return;
    if (pnlOgl) pnlOgl->RestartAnimation();
    FScript->FObj->FCurrentFrame = -1;
    FScript->FObj->SetAnimating(btAnimGo->isChecked());
}

void TfntVorkul::btnPauseClick() {
    if (FScript && FScript->FObj) FScript->FObj->FPaused = btnPause->isChecked();
    Redraw3DPage();
}

void TfntVorkul::btnNextFrameClick() {
    if (FScript && FScript->FObj && FScript->FObj->FPaused) FScript->FObj->FStepOnce = true;
    Redraw3DPage();
}

// Items from the shown model's table; the text stays as it is.
void TfntVorkul::RefillAnimationList() {
    // The text is taken out before the refill, because FillAnimationList clears the list and its
    // edit field.
    const QString text = cbAnimation->currentText();
    FillAnimationList(FromQString(text));
}

// Text need not be one of the items. Without a model the list is empty and only the text is shown.
void TfntVorkul::FillAnimationList(const std::string& Text) {
    cbAnimation->clear();
    if (FScript && FScript->FObj)
        for (const std::string& n : FScript->FObj->AnimationNames())
            cbAnimation->addItem(ToQString(n));
    // The text is set last: the first item added to an empty list becomes the current one and puts
    // its own name in the field.
    cbAnimation->setEditText(ToQString(Text));
}

// ---- the level toolbar ----

void TfntVorkul::btnLvlVertexLightClick() {
    if (FLevel) FLevel->FVertexLighting = btnLvlVertexLight->isChecked();
    Redraw3DPage();
}

void TfntVorkul::btnFilDeFerClick() {
    if (pnlOgl) pnlOgl->FPolygonLines = btnFilDeFer->isChecked();
    Redraw3DPage();
}

void TfntVorkul::btnLvlLightClick() {
    if (FLevel) FLevel->FShowLights = btnLvlLight->isChecked();
    Redraw3DPage();
}

void TfntVorkul::btnLvlPathClick() {
    if (FLevel) FLevel->FShowPaths = btnLvlPath->isChecked();
    Redraw3DPage();
}

void TfntVorkul::FillObjectList() {
    cbObjLevel->clear();
    if (FLevel)
        for (const std::string& n : SortedObjectNames(*FLevel)) cbObjLevel->addItem(ToQString(n));
    // The first item added became the current one, so the choice is taken back: a filled list
    // starts with no object named.
    cbObjLevel->setCurrentIndex(-1);
    cbObjLevel->setEditText(QString());
}

void TfntVorkul::cbObjLevelChange() {
    if (FWorking) {
        // While a run is in progress the shown object stays; the list names it again.
        const QSignalBlocker quiet(cbObjLevel);
        const bool shown = FScript && FScriptFromLevel;
        cbObjLevel->setCurrentIndex(
            shown ? cbObjLevel->findText(ToQString(FScript->FInstanceName), Qt::MatchFixedString)
                  : -1);
        if (!shown) cbObjLevel->setEditText(QString());
        return;
    }
    // The outline leaves the model that had it (and comes to the chosen one).
    Redraw3DPage();
    if (FScript && FScript->FObj) FScript->FObj->SetSelected(false); // 1
    if (!FLevel || !FLevel->FLoaded) return;                         // 2
    for (auto& o : FLevel->FObjects)                                 // 3
        if (o.second->FObj && o.second->FObj->FSelected) o.second->FObj->SetSelected(false);
    // 4: the text names an item of the list (typed or chosen), and that a level object.
    const QString text = cbObjLevel->currentText();
    if (text.isEmpty() || cbObjLevel->findText(text, Qt::MatchFixedString) < 0) return;
    const std::string name = FromQString(text);
    TScriptObj* object = dynamic_cast<TScriptObj*>(FLevel->FindObject(name));
    if (!object) return;
    // 5
    const int32_t k = object->FLevelIndex;
    if (!FPicking && Camera && k >= 0 && size_t(k) < FLevel->FDlfObjects.size()) {
        const TVector3 target = FLevel->FDlfObjects[size_t(k)].Position;
        Camera->LookAt({target.x, target.y, target.z - 0.5f}, target, {0, -1, 0});
    }
    // 6
    if (OnScriptViewEmpty) OnScriptViewEmpty();
    if (!FScriptFromLevel) delete FScript;
    FScript = object;
    FScriptFromLevel = true;
    // 7
    if (OnLevelScriptShown) OnLevelScriptShown();
    if (FScriptPageReady) nbView->setTabVisible(pgScript, true);
    // 8, 9
    T3DObject& m = *object->FObj;
    m.SetSelected(true);
    FillAnimationList(m.FAnimationFile);
}

// The navigation history (Back and Forward) and the tree's "Teleport to" menu.
#include "platform/qt/QtText.h"
#include "script/u_ScriptView.h"
#include "shell/u_ClickImage.h"
#include "shell/u_Guard.h"
#include "shell/u_Main.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTabWidget>
#include <QTreeView>
#include <functional>
#include <string_view>

namespace {
// Side of the square button in pixels. The drawing, the mirroring and the label geometry use it,
// but the arrow's own offsets are fixed and do not scale with it.
constexpr int ButtonSize = 26;

// A round button with an arrow pointing left (Back) or right (Forward).
QPixmap arrowPicture(bool Left, bool On) {
    // Only the left arrow is described as a path; the right one is its mirror image. On selects
    // the blue colours, otherwise the greys of a disabled button.
    QPixmap pm(ButtonSize, ButtonSize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ring = On ? QColor(30, 90, 160) : QColor(150, 150, 150);
    const QColor fill = On ? QColor(70, 150, 230) : QColor(215, 215, 215);
    p.setPen(QPen(ring, 1.5));
    p.setBrush(fill);
    // The inset leaves room for the pen, which is 1.5 wide and so reaches 0.75 beyond the outline,
    // still inside the pixmap.
    p.drawEllipse(QRectF(1.5, 1.5, ButtonSize - 3, ButtonSize - 3));
    QPainterPath arrow;
    // The centre is 13, which puts the tip at x = 6 and the tail at x = 20, with a head 12 high
    // and a shaft 5 high.
    const double c = ButtonSize / 2.0;
    arrow.moveTo(c - 7, c);
    arrow.lineTo(c - 1, c - 6);
    arrow.lineTo(c - 1, c - 2.5);
    arrow.lineTo(c + 7, c - 2.5);
    arrow.lineTo(c + 7, c + 2.5);
    arrow.lineTo(c - 1, c + 2.5);
    arrow.lineTo(c - 1, c + 6);
    arrow.closeSubpath();
    if (!Left) {
        // Translating and then scaling by -1 maps x to 26 - x, so the tip moves from 6 to 20 and
        // the arrow stays centred.
        QTransform mirror;
        mirror.translate(ButtonSize, 0);
        mirror.scale(-1, 1);
        arrow = mirror.map(arrow);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(On ? QColor(255, 255, 255) : QColor(170, 170, 170));
    p.drawPath(arrow);
    return pm;
}

// "on": the _On picture shows over the _Off one.
void setButton(QLabel* On, QLabel* Off, bool Active) {
    // Exactly one of the pair is shown, so both must be changed together.
    On->setVisible(Active);
    Off->setVisible(!Active);
}

// One entry of the "Teleport to" menu. BuildTeleportMenu compares each item only with the menu it
// opened last, so items of the same menu, and of the same submenu within it, must stand next to
// each other in the table.
struct TTeleportItem {
    const char* Menu;
    const char* SubMenu; // empty: the item sits in Menu itself
    const char* Caption;
    // Shown as the tool tip and also used to look up the node, so it has to match the path in the
    // tree.
    const char* Path;
};

// clang-format off
const TTeleportItem TeleportItems[] = {
    {"Cot Power", "", "Lord Inut (Chicken)", "GRAPH\\obj3d\\interactive\\NPC\\Chicken_base\\CHICKEN_BASE_0025\\CHICKEN_BASE.asl"},
    {"Cot Power", "", "Lord Inut (Human)", "GRAPH\\obj3d\\interactive\\NPC\\human_base\\human_base_0182\\human_base.asl"},
    {"Gob", "", "Alotar (King)", "GRAPH\\obj3d\\interactive\\NPC\\Goblin_base\\goblin_base_0042\\Goblin_base.asl"},
    {"Gob", "", "Anuk", "GRAPH\\obj3d\\interactive\\NPC\\Goblin_base\\goblin_base_0013\\Goblin_base.asl"},
    {"Gob", "", "Atok", "GRAPH\\obj3d\\interactive\\NPC\\Goblin_base\\goblin_base_0017\\Goblin_base.asl"},
    {"Gob", "", "Isak", "GRAPH\\obj3d\\interactive\\NPC\\Goblin_base\\goblin_base_0041\\Goblin_base.asl"},
    {"Gob", "", "Polsius - 1", "GRAPH\\obj3d\\interactive\\NPC\\Goblin_base\\goblin_base_0009\\Goblin_base.asl"},
    {"Gob", "", "Polsius - 2", "GRAPH\\obj3d\\interactive\\NPC\\Goblin_base\\goblin_base_0034\\Goblin_base.asl"},
    {"Human", "", "Am Shagar", "GRAPH\\obj3d\\interactive\\Player\\Player.asl"},
    {"Human", "Male", "Carlo - 1", "GRAPH\\obj3d\\interactive\\NPC\\human_base\\human_base_0063\\human_base.asl"},
    {"Human", "Male", "Carlo - 2", "GRAPH\\obj3d\\interactive\\NPC\\human_base\\human_base_0078\\human_base.asl"},
    {"Human", "Male", "Erzog", "GRAPH\\obj3d\\interactive\\NPC\\human_base\\human_base_0062\\human_base.asl"},
    {"Human", "Male", "Felnor", "GRAPH\\obj3d\\interactive\\NPC\\human_base\\human_base_0081\\human_base.asl"},
    {"Human", "Male", "Gary - 1", "GRAPH\\obj3d\\interactive\\NPC\\human_base\\human_base_0024\\human_base.asl"},
    {"Human", "Male", "Gary - 2", "GRAPH\\obj3d\\interactive\\NPC\\human_base\\human_base_0141\\human_base.asl"},
    {"Human", "Male", "Kacelbem", "GRAPH\\obj3d\\interactive\\NPC\\human_base\\human_base_0117\\human_base.asl"},
    {"Human", "Male", "Kultar - 1", "GRAPH\\obj3d\\interactive\\NPC\\human_base\\human_base_0028\\human_base.asl"},
    {"Human", "Male", "Kultar - 2", "GRAPH\\obj3d\\interactive\\NPC\\human_base\\human_base_0030\\human_base.asl"},
    {"Human", "Male", "Lunshire (King)", "GRAPH\\obj3d\\interactive\\NPC\\human_base\\human_base_0082\\human_base.asl"},
    {"Human", "Male", "Miguel - 1", "GRAPH\\obj3d\\interactive\\NPC\\human_base\\human_base_0022\\human_base.asl"},
    {"Human", "Male", "Miguel - 2", "GRAPH\\obj3d\\interactive\\NPC\\human_base\\human_base_0107\\human_base.asl"},
    {"Human", "Male", "Miguel - 3", "GRAPH\\obj3d\\interactive\\NPC\\human_base\\human_base_0115\\human_base.asl"},
    {"Human", "Male", "Mopak", "GRAPH\\obj3d\\interactive\\NPC\\human_base\\human_base_0010\\human_base.asl"},
    {"Human", "Male", "Ortiern - 1", "GRAPH\\obj3d\\interactive\\NPC\\human_base\\human_base_0077\\human_base.asl"},
    {"Human", "Male", "Ortiern - 2", "GRAPH\\obj3d\\interactive\\NPC\\human_base\\human_base_0176\\human_base.asl"},
    {"Human", "Male", "Rinco", "GRAPH\\obj3d\\interactive\\NPC\\human_base\\human_base_0011\\human_base.asl"},
    {"Human", "Male", "Suiberis", "GRAPH\\obj3d\\interactive\\NPC\\human_base\\human_base_0079\\human_base.asl"},
    {"Human", "Male", "Tafiok", "GRAPH\\obj3d\\interactive\\NPC\\human_base\\human_base_0023\\human_base.asl"},
    {"Human", "Female", "Alia", "GRAPH\\obj3d\\interactive\\NPC\\human_base\\human_base_0111\\human_base.asl"},
    {"Human", "Female", "Alicia", "GRAPH\\obj3d\\interactive\\NPC\\human_base\\human_base_0096\\human_base.asl"},
    {"Human", "Female", "Maria", "GRAPH\\obj3d\\interactive\\NPC\\human_base\\human_base_0095\\human_base.asl"},
    {"Human", "Female", "Shany", "GRAPH\\obj3d\\interactive\\NPC\\human_base\\human_base_0138\\human_base.asl"},
    {"Human", "Female", "Tizzy", "GRAPH\\obj3d\\interactive\\NPC\\human_base\\human_base_0097\\human_base.asl"},
    {"Snake woman", "", "Chinkashh", "GRAPH\\obj3d\\interactive\\NPC\\snake_woman_base\\snake_woman_base_0001\\snake_woman_base.asl"},
    {"Snake woman", "", "Iclashh", "GRAPH\\obj3d\\interactive\\NPC\\snake_woman_base\\snake_woman_base_0004\\snake_woman_base.asl"},
    {"Snake woman", "", "Syllashh", "GRAPH\\obj3d\\interactive\\NPC\\snake_woman_base\\snake_woman_base_0009\\snake_woman_base.asl"},
    {"Snake woman", "", "Zalnashh", "GRAPH\\obj3d\\interactive\\NPC\\snake_woman_base\\snake_woman_base_0008\\snake_woman_base.asl"},
    {"Troll", "", "Burwaka", "GRAPH\\obj3d\\interactive\\NPC\\Troll_base\\Troll_base_0007\\Troll_base.asl"},
    {"Troll", "", "Greu", "GRAPH\\obj3d\\interactive\\NPC\\Troll_base\\Troll_base_0008\\Troll_base.asl"},
    {"Troll", "", "Pog (King)", "GRAPH\\obj3d\\interactive\\NPC\\Troll_base\\Troll_base_0016\\Troll_base.asl"},
};
// clang-format on
} // namespace

// ---- building ----

void TfntVorkul::BuildNavigateButtons() {
    auto make = [this](bool Left, bool On) {
        // Only the On picture can be clicked. The casts below rely on this choice of type.
        QLabel* l = On ? new TClickImage(pnlNavigate) : new QLabel(pnlNavigate);
        l->setPixmap(arrowPicture(Left, On));
        // Back covers x from 1 to 26 and Forward starts at 28, which leaves a gap of one pixel.
        // The On and Off labels of a direction share the same place.
        l->setGeometry(Left ? 1 : 28, 0, ButtonSize, ButtonSize);
        return l;
    };
    // The Off labels come first because Qt stacks later siblings on top, which puts the On
    // pictures above them.
    imgPred_Off = make(true, false);
    imgNext_Off = make(false, false);
    imgPred_On = make(true, true);
    imgNext_On = make(false, true);
    static_cast<TClickImage*>(imgPred_On)->OnClick = [this] { Guard([&] { imgPred_OnClick(); }); };
    static_cast<TClickImage*>(imgNext_On)->OnClick = [this] { Guard([&] { imgNext_OnClick(); }); };
    // Both lists start empty, so the active pictures stay hidden until PushPred or PushNext shows
    // them.
    for (QLabel* l : {imgPred_On, imgNext_On}) {
        l->setCursor(Qt::PointingHandCursor);
        l->hide();
    }
}

void TfntVorkul::BuildTeleportMenu() {
    mnuTeleport = popoTV->addMenu("Teleport to");
    // The menu and submenu opened last. An item joins them while its names match, otherwise a new
    // one is started.
    QMenu* menu = nullptr;
    QMenu* sub = nullptr;
    for (const TTeleportItem& item : TeleportItems) {
        if (!menu || menu->title() != item.Menu) {
            menu = mnuTeleport->addMenu(item.Menu);
            // Forgotten with the old menu, so that a submenu of the same name under the new menu
            // is created there and not shared with the previous one.
            sub = nullptr;
        }
        QMenu* target = menu;
        // An empty name puts the item straight into the menu, as with "Am Shagar", which stands in
        // "Human" above "Male" and "Female".
        if (*item.SubMenu) {
            if (!sub || sub->title() != item.SubMenu) sub = menu->addMenu(item.SubMenu);
            target = sub;
        }
        QAction* a = target->addAction(item.Caption);
        // TeleportTo reads the path back from the tool tip, so this text is data and must not be
        // shortened or translated.
        a->setToolTip(item.Path);
        a->setStatusTip(item.Path);
        connect(a, &QAction::triggered, this, [this, a] { Guard([&] { TeleportTo(a); }); });
        if (std::string_view(item.Caption) == "Am Shagar") target->addSeparator();
    }
}

// ---- the lists ----

TPredInfo* TfntVorkul::CurrentPosition() const {
    // The caller owns the new entry; PushPred and PushNext wrap it in a unique_ptr at once.
    auto* e = new TPredInfo;
    if (ActivePage() == pgScript) {
        // Kind 1 is a position on the Script page with its rows. Kind 2 is any other page, for
        // which no rows are recorded.
        e->Kind = 1;
        e->ItemIndex = Memo->SelectedRow();
        e->TopIndex = Memo->TopRow();
    } else {
        e->Kind = 2;
    }
    e->Node = SelectedNode();
    // The page is kept as a widget and not as an index; RestorePosition looks up its index when it
    // needs it.
    e->Page = nbView->currentWidget();
    return e;
}

void TfntVorkul::PushPred() {
    TTreeNode* node = SelectedNode();
    // Folders and an empty selection are not worth returning to, so they leave no entry.
    if (!node || node->IsFolder()) return;
    // The newest entry stands at the front, which is where StepHistory takes it from.
    FPredList.insert(FPredList.begin(), std::unique_ptr<TPredInfo>(CurrentPosition()));
    setButton(imgPred_On, imgPred_Off, true);
    pnlNavigate->show();
    pnlNavigate->raise();
    // The hint names the node the button leads to, which is the one being left now.
    imgPred_On->setToolTip(ToQString(node->Text));
}

void TfntVorkul::PushNext() {
    // Unlike PushPred this records folders and an empty selection too, so the node in an entry may
    // be null and the hint below has to allow for it.
    FNextList.insert(FNextList.begin(), std::unique_ptr<TPredInfo>(CurrentPosition()));
    setButton(imgNext_On, imgNext_Off, true);
    pnlNavigate->show();
    pnlNavigate->raise();
    TTreeNode* node = SelectedNode();
    imgNext_On->setToolTip(node ? ToQString(node->Text) : QString());
}

void TfntVorkul::ClearNext() {
    // The panel stays visible because the Back button may still have entries.
    setButton(imgNext_On, imgNext_Off, false);
    FNextList.clear();
}

void TfntVorkul::ClearHistory() {
    // The entries point to nodes of the tree, so they lose their meaning when that tree is
    // replaced.
    FPredList.clear();
    FNextList.clear();
    setButton(imgPred_On, imgPred_Off, false);
    setButton(imgNext_On, imgNext_Off, false);
    pnlNavigate->hide();
}

// ---- moving ----

void TfntVorkul::ProgramSelect(TTreeNode* Node) {
    // The flag is false only while SelectNode runs. The destructor raises it again even when an
    // error passes, and always to true rather than to its earlier value.
    FKeepHistory = false;
    struct TRestore {
        bool& f;
        ~TRestore() { f = true; }
    } restore{FKeepHistory};
    SelectNode(Node);
}

void TfntVorkul::RestorePosition(const TPredInfo& Entry) {
    // An entry of an unknown kind is ignored before any flag or selection changes.
    if (Entry.Kind != 1 && Entry.Kind != 2) return;
    FKeepHistory = false;
    struct TRestore {
        bool& f;
        ~TRestore() { f = true; }
    } restore{FKeepHistory};
    // The node is selected first, because that may itself choose a page. A node already selected
    // is not selected again.
    if (SelectedNode() != Entry.Node) SelectNode(Entry.Node);
    const int page = nbView->indexOf(Entry.Page);
    // The page may have left the tab widget (index -1) or its tab may be hidden; the node then
    // stays selected on the page it has.
    if (page < 0 || !nbView->isTabVisible(page)) return;
    // Set directly: the dispatch ran the page change for the page it chose.
    FInTail = true;
    // Lowers the flag on leaving the function, by an error as well, so it stays raised during the
    // page change and the restoring of the rows.
    struct TTail {
        bool& f;
        ~TTail() { f = false; }
    } tail{FInTail};
    nbView->setCurrentIndex(page);
    if (Entry.Kind == 1) { // the debugger's pictures follow the caret row
        // Rows are restored for kind 1 alone. Scroll position and row are set before the buttons
        // and the repaint, so both show the final position.
        Memo->SetTopRow(Entry.TopIndex);
        Memo->SetSelectedRow(Entry.ItemIndex);
        UpdateDebugButtons();
        Memo->Repaint();
    }
}

// One step back or forward: the newest entry of From is restored, and the position left
// behind goes onto the other list (Keep).
void TfntVorkul::StepHistory(TPredList& From, QLabel* On, QLabel* Off,
                             void (TfntVorkul::*Keep)()) {
    // Steps are refused while other work is running and when there is nothing to step to.
    if (FWorking || From.empty()) return;
    // The editor's selection stays behind: it belongs to the rows being left.
    Memo->FSelActive = false;
    Memo->FWordSelected = false;
    // Moved into a local before the erase, which would otherwise destroy it. It is needed again at
    // the end.
    std::unique_ptr<TPredInfo> entry = std::move(From.front());
    From.erase(From.begin());
    // The button stays active only while entries remain after this one.
    setButton(On, Off, !From.empty());
    // With A, B and C in the list, A is restored and the hint now names B. An entry without a node
    // leaves the hint unchanged.
    if (!From.empty() && From.front()->Node) On->setToolTip(ToQString(From.front()->Node->Text));
    (this->*Keep)();
    // Comes after the call of Keep, which records the current selection and page. In the opposite
    // order the place just reached would be saved instead of the one left.
    RestorePosition(*entry);
}

void TfntVorkul::imgPred_OnClick() {
    // With A and then B visited before C, Back shows B, leaves A in this list and puts C into the
    // forward list.
    StepHistory(FPredList, imgPred_On, imgPred_Off, &TfntVorkul::PushNext);
}

void TfntVorkul::imgNext_OnClick() {
    // The reverse of Back. As PushPred skips folders, stepping forward from a folder adds nothing
    // to the back list.
    StepHistory(FNextList, imgNext_On, imgNext_Off, &TfntVorkul::PushPred);
}

void TfntVorkul::TeleportTo(QAction* Sender) {
    if (FWorking || !Sender) return;
    const std::string path = FromQString(Sender->toolTip());
    // Tested before the history is touched, so a target that this tree does not contain leaves
    // neither a new entry nor a changed selection.
    if (!NodeExists(FArxTree, path)) return;
    // The position must be recorded while the old node is still selected.
    PushPred();
    ProgramSelect(FindNode(FArxTree, path));
}

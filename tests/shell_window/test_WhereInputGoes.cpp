// Keys, wheel and typing go where the user is: a mouse move over the tree takes the wheel and
// the arrow keys back from the 3D camera, a right-click in the tree opens its menu without
// selecting, text composed by the input method is typed into the script view, and the tree
// scrolls sideways for a name wider than its panel.
#include "WindowFixture.h"

#include "scene/u_Camera.h"
#include "scene/u_OglView.h"
#include "script/u_Script.h"
#include "script/u_ScriptView.h"
#include "shell/u_MainTree.h"
#include "tests/support/PakFixture.h"
#include "tests/support/WaitForPaint.h"

#include <QAction>
#include <QEnterEvent>
#include <QApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>
#include <QWheelEvent>
#include <fstream>
#include <functional>

namespace {

const char* const Crate = "GAME\\GRAPH\\OBJ3D\\INTERACTIVE\\ITEMS\\SAMPLE_CRATE\\SAMPLE_CRATE.FTL";
const char* const Lantern =
    "GAME\\GRAPH\\OBJ3D\\INTERACTIVE\\ITEMS\\SAMPLE_LANTERN\\SAMPLE_LANTERN.FTL";

void sendMove(QWidget* W, QPoint At, Qt::MouseButtons Buttons) {
    QMouseEvent e(QEvent::MouseMove, QPointF(At), W->mapToGlobal(QPointF(At)), Qt::NoButton,
                  Buttons, {});
    QApplication::sendEvent(W, &e);
}

void sendWheel(QWidget* W, QPoint At, int Delta) {
    QWheelEvent e(QPointF(At), W->mapToGlobal(QPointF(At)), QPoint(), QPoint(0, Delta),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(W, &e);
}

void sendCommit(QWidget* W, const QString& Commit, const QString& Preedit = {}) {
    QInputMethodEvent e(Preedit, {});
    e.setCommitString(Commit);
    QApplication::sendEvent(W, &e);
}

bool sameEye(const TVector3& A, const TVector3& B) {
    return A.x == B.x && A.y == B.y && A.z == B.z;
}

} // namespace

// After a move on the 3D panel the camera has the keys; a mouse move over the tree, with or
// without a button held, gives the wheel and the arrow keys to the tree.
TEST_F(WindowTest, AMoveOverTheTreeGivesItTheWheelAndTheArrows) {
    TTestWindow& w = Start();
    w.tvDir->expandAll();
    QScrollBar* bar = w.tvDir->verticalScrollBar();
    ASSERT_TRUE(WaitFor([&] { return bar->maximum() > 3; })) << "the tree must scroll";
    w.OnDrag = [](QDrag*) { return Qt::IgnoreAction; }; // a move with the button held drags
    TTreeNode* crate = Node(Crate);
    QWidget* vp = w.tvDir->viewport();
    const QPoint over(vp->width() / 2, vp->height() / 2);
    const struct {
        const char* What;
        std::function<void()> Come;
    } ways[] = {
        {"a move without a button", [&] { sendMove(vp, over, Qt::NoButton); }},
        {"a move with the button held", [&] { sendMove(vp, over, Qt::LeftButton); }},
        {"the pointer entering over a scroll bar",
         [&] {
             QEnterEvent e(QPointF(1, 1), w.tvDir->mapToGlobal(QPointF(1, 1)),
                           w.tvDir->mapToGlobal(QPointF(1, 1)));
             QApplication::sendEvent(w.tvDir, &e);
         }},
    };
    for (const auto& way : ways) {
        const std::string what = way.What;
        w.SelectNode(crate);
        ASSERT_EQ(w.ActivePage(), pg3D);
        sendMove(pnlOgl, QPoint(5, 5), Qt::NoButton);
        ASSERT_TRUE(w.Focus3D());
        ASSERT_EQ(w.focusWidget(), pnlOgl) << "the panel takes the keys for the camera";
        way.Come();
        EXPECT_FALSE(w.Focus3D()) << what;

        const TVector3 eye = Camera->FEye;
        bar->setValue(0);
        sendWheel(vp, over, -120);
        EXPECT_GT(bar->value(), 0) << what << ": the wheel scrolls the tree";
        EXPECT_TRUE(sameEye(Camera->FEye, eye)) << what << ": the camera stays";

        const QModelIndex below = w.tvDir->indexBelow(w.TreeModel->IndexOf(crate));
        ASSERT_TRUE(below.isValid());
        // The key goes where the window's keyboard focus is: the panel took it for the
        // camera, and the tree has it back.
        QWidget* keys = w.focusWidget();
        EXPECT_EQ(keys, w.tvDir) << what << ": the tree has the keyboard focus";
        QTest::keyClick(keys ? keys : &w, Qt::Key_Down);
        EXPECT_EQ(w.SelectedNode(), w.TreeModel->NodeOf(below)) << what << ": Down selects";
    }
}

// A selection in the tree that brings the 3D page to the front leaves the wheel and the arrow
// keys with the tree: a click on a model or a level with the pointer left where it is, and
// Down from the row above it, each followed by the wheel and Down again.
TEST_F(WindowTest, ASelectionOfAModelOrALevelLeavesTheKeysWithTheTree) {
    TTestWindow& w = Start();
    w.tvDir->expandAll();
    QScrollBar* bar = w.tvDir->verticalScrollBar();
    ASSERT_TRUE(WaitFor([&] { return bar->maximum() > 3; })) << "the tree must scroll";
    QWidget* vp = w.tvDir->viewport();
    for (const char* entry : {Lantern, SampleEntry::LevelFts})
        for (const bool byKeys : {false, true}) {
            SCOPED_TRACE(std::string(entry) + (byKeys ? ", by Down" : ", by a click"));
            TTreeNode* node = Node(entry);
            const QModelIndex index = w.TreeModel->IndexOf(node);
            w.SelectNode(w.TreeModel->NodeOf(w.tvDir->indexAbove(index)));
            ASSERT_NE(w.ActivePage(), pg3D);
            w.tvDir->scrollTo(index);
            const QPoint at = w.tvDir->visualRect(index).center();
            if (byKeys) {
                w.tvDir->setFocus();
                QTest::keyClick(w.tvDir, Qt::Key_Down);
            } else {
                QTest::mouseClick(vp, Qt::LeftButton, {}, at);
            }
            ASSERT_EQ(w.SelectedNode(), node);
            ASSERT_EQ(w.ActivePage(), pg3D);
            EXPECT_FALSE(w.Focus3D());

            const TVector3 eye = Camera->FEye;
            bar->setValue(0);
            sendWheel(vp, at, -120);
            EXPECT_GT(bar->value(), 0) << "the wheel scrolls the tree";
            if (entry == Lantern && !byKeys) {
                ASSERT_TRUE(WaitForRepaint(*vp));
                ASSERT_TRUE(WaitForFrames(*pnlOgl));
                KeepScreen("tree-keeps-the-keys");
            }
            const QModelIndex below = w.tvDir->indexBelow(index);
            ASSERT_TRUE(below.isValid());
            w.tvDir->setFocus();
            QTest::keyClick(w.tvDir, Qt::Key_Down);
            EXPECT_EQ(w.SelectedNode(), w.TreeModel->NodeOf(below)) << "Down selects";
            EXPECT_TRUE(sameEye(Camera->FEye, eye)) << "the camera stays";
        }
}

// A right-click on another row opens the tree's menu for the selected node and keeps the
// selection: the shown script and its unsaved edit stay.
TEST_F(WindowTest, ARightClickInTheTreeOpensItsMenuWithoutSelecting) {
    TTestWindow& w = Start();
    w.tvDir->expandAll();
    TTreeNode* script = Node(SampleEntry::Script);
    w.SelectNode(script);
    ASSERT_EQ(w.ActivePage(), pgScript);
    TScriptObj* shown = w.ShownScript();
    w.Memo->setFocus();
    w.Memo->SetSelectedRow(0);
    w.Memo->FCaretCol = 0;
    QTest::keyClicks(w.Memo, "x");
    const std::string edited = shown->FLines[size_t(shown->LineOfRow(0))].Text;
    ASSERT_EQ(edited.substr(0, 1), "x");
    w.Calls.clear();

    // The other row holds an entry with a copy on disk: its menu would offer to delete it.
    const QModelIndex other = w.TreeModel->IndexOf(Node(SampleEntry::Overridden));
    w.tvDir->scrollTo(other);
    QApplication::processEvents();
    const QPoint at =
        w.tvDir->viewport()->mapTo(&w, w.tvDir->visualRect(other).center());
    bool opened = false, deleteOffered = true;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QApplication::activePopupWidget() != w.popoTV) return;
        opened = true;
        deleteOffered = w.mnuDeleteUserFile->isVisible();
        KeepScreen("tree-popup");
        w.popoTV->close();
    });
    poll.start(20);
    QTest::mouseClick(w.windowHandle(), Qt::RightButton, {}, at);
    ASSERT_TRUE(WaitFor([&] { return opened; })) << "the menu opens";
    poll.stop();
    EXPECT_FALSE(deleteOffered) << "the menu is the selected script's";
    EXPECT_EQ(w.SelectedNode(), script);
    EXPECT_EQ(w.ShownScript(), shown);
    EXPECT_EQ(shown->FLines[size_t(shown->LineOfRow(0))].Text, edited);
    EXPECT_TRUE(w.Calls.empty()) << "no dispatch ran";
}

// Text the input method composes (a dead key then a letter) is typed at the caret under the
// rule of typed keys: characters without a Windows-1252 form are refused.
TEST_F(WindowTest, ComposedTextIsTypedIntoTheScriptView) {
    TTestWindow& w = Start();
    w.SelectNode(Node(SampleEntry::Script));
    ASSERT_EQ(w.ActivePage(), pgScript);
    TScriptView& v = *w.Memo;
    TScriptObj& s = *w.ShownScript();
    EXPECT_TRUE(v.testAttribute(Qt::WA_InputMethodEnabled));
    QInputMethodQueryEvent query(Qt::ImEnabled); // what the input method asks the focus
    QApplication::sendEvent(&v, &query);
    EXPECT_TRUE(query.value(Qt::ImEnabled).toBool());
    v.setFocus();
    v.SetSelectedRow(0);
    v.FCaretCol = 0;
    const std::string before = s.FLines[size_t(s.LineOfRow(0))].Text;
    sendCommit(&v, QString(), QStringLiteral("^")); // composing: nothing typed yet
    sendCommit(&v, QString::fromUtf8("\xC3\xAA"));  // ê
    sendCommit(&v, QString::fromUtf8("\xC3\xBC"));  // ü
    sendCommit(&v, QString::fromUtf8("\xC4\x93" "a \xE2\x82\xAC")); // ē has no form; a, blank, €
    EXPECT_EQ(s.FLines[size_t(s.LineOfRow(0))].Text, "\xEA\xFC" "a \x80" + before);
    EXPECT_EQ(v.FCaretCol, 5);
    v.FCaretOn = true;
    v.Repaint();
    QApplication::processEvents();
    KeepScreen("composed-text");
}

// A name wider than the panel gives the tree a horizontal scroll bar that reaches its end;
// while every shown name fits there is none.
TEST_F(WindowTest, TheTreeScrollsSidewaysForALongName) {
    const std::string name = "a_name_far_wider_than_the_panel_that_holds_the_tree_" +
                             std::string(60, 'w') + ".txt";
    const std::string path = "LONGNAMES\\" + name;
    std::ofstream(Game.Folder / "long.pak", std::ios::binary)
        << BuildPak({{path, "text"}}, Game.Key);
    TTestWindow& w = Start();
    QScrollBar* bar = w.tvDir->horizontalScrollBar();
    QApplication::processEvents();
    EXPECT_EQ(bar->maximum(), 0) << "the top-level names fit";
    TTreeNode* node = Node(path);
    const QModelIndex shortRow = w.TreeModel->IndexOf(node->Parent);
    EXPECT_TRUE(WaitFor([&] {
        return w.tvDir->visualRect(shortRow).right() >= w.tvDir->viewport()->width() - 1;
    })) << "a row spans the panel";
    w.tvDir->expand(w.TreeModel->IndexOf(node->Parent));
    ASSERT_TRUE(WaitFor([&] { return bar->maximum() > 0 && bar->isVisible(); }));
    const QModelIndex index = w.TreeModel->IndexOf(node);
    const int textWidth = w.tvDir->fontMetrics().horizontalAdvance(QString::fromStdString(name));
    EXPECT_GE(w.tvDir->visualRect(index).width(), textWidth) << "the whole name is laid out";
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    EXPECT_LE(w.tvDir->visualRect(index).right(), w.tvDir->viewport()->width())
        << "scrolled to the end, the name's end shows";
    KeepScreen("tree-long-name");
}

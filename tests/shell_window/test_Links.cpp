// Hover previews and link navigation in the real window, on the sample figure's script.
#include "WindowFixture.h"

#include "archive/u_PakTree.h"
#include "platform/Text1252.h"
#include "script/u_Script.h"
#include "script/u_ScriptView.h"
#include "shell/u_Hint.h"
#include "tests/support/ScriptFixture.h"

#include <QMouseEvent>
#include <QScreen>
#include <cstdlib>
#include <filesystem>

namespace {

// The row whose line holds Text (-1 when none).
int rowWith(const TScriptObj& S, const std::string& Text) {
    for (size_t r = 0; r < S.FRowToLine.size(); ++r)
        if (S.FLines[size_t(S.FRowToLine[r])].Text.find(Text) != std::string::npos) return int(r);
    return -1;
}

// Where Text of row Row lies in the view's viewport (its second column).
QPoint pointOf(TScriptView& V, int Row, const std::string& Text) {
    const TScriptObj& s = *V.Script();
    const size_t col = s.FLines[size_t(s.LineOfRow(Row))].Text.find(Text);
    return QPoint(TScriptView::TextLeft + int(col + 1) * V.ColumnWidth() + 2,
                  (Row - V.TopRow()) * TScriptView::RowHeight + 8);
}

// Keeps the pointer in the view where the tests put it: windows of other test programs come
// and go under the real pointer on the shared display, and the window system then tells the
// view that the pointer has left it (which frees the hint).
class THeldPointer final : public QObject {
public:
    explicit THeldPointer(QWidget* Viewport) : QObject(Viewport) {
        Viewport->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* Event) override {
        return Event->type() == QEvent::Enter || Event->type() == QEvent::Leave;
    }
};

// A move of the pointer as the window system delivers it to the view (other test programs'
// windows may cover this one on the shared display, so the real pointer is not used).
void moveTo(TScriptView& V, QPoint P) {
    if (!V.viewport()->findChild<THeldPointer*>(QString(), Qt::FindDirectChildrenOnly))
        new THeldPointer(V.viewport());
    QMouseEvent e(QEvent::MouseMove, P, V.viewport()->mapToGlobal(P), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(V.viewport(), &e);
    QApplication::processEvents();
}

void shot(const char* Env, const std::string& Suffix) {
    if (const char* f = std::getenv(Env)) {
        QApplication::processEvents();
        QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString(f + Suffix));
    }
}

TEST_F(WindowTest, HoverShowsPreviewsAndDoubleClickFollowsLinks) {
    TTestWindow& w = Start();
    w.resize(1000, 700);
    w.SelectNode(Node(SampleScript::Instance));
    ASSERT_EQ(w.ActivePage(), pgScript);
    TScriptView& v = *w.Memo;
    TScriptObj& s = *w.ShownScript();
    QApplication::processEvents();

    // Resting on a localised text shows it, with its two speech parts queued.
    const int speak = rowWith(s, "[figure_welcome]");
    ASSERT_GE(speak, 0);
    const QPoint at = pointOf(v, speak, "[figure_welcome]");
    moveTo(v, at);
    ASSERT_NE(fntHint, nullptr);
    TfntHint* hint = fntHint;
    EXPECT_EQ(hint->FKey, "[figure_welcome]");
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->FLines.front(), "string=\"Welcome, stranger.");
    EXPECT_EQ(hint->FLines[1], "Mind the door, it sticks.\"");
    EXPECT_EQ(hint->FPart, 1);
    EXPECT_EQ(hint->FSounds.size(), 1u);
    EXPECT_TRUE(QApplication::activeWindow() == &w || QApplication::activeWindow() == nullptr);
    shot("VORKUL_HINT_SHOT", "-text.png");

    // Along the same token: the same window, moved with the pointer.
    const QPoint before = hint->pos();
    moveTo(v, at + QPoint(3 * v.ColumnWidth(), 0));
    EXPECT_EQ(fntHint, hint);
    EXPECT_EQ(hint->pos(), before + QPoint(3 * v.ColumnWidth(), 0));

    // The gutter has no tokens: the window goes.
    moveTo(v, QPoint(10, at.y()));
    EXPECT_EQ(fntHint, nullptr);

    // An unset variable: the help cursor, no window.
    const int life = rowWith(s, "SET \xA7life 35");
    moveTo(v, pointOf(v, life, "\xA7life"));
    EXPECT_EQ(fntHint, nullptr);
    EXPECT_EQ(v.viewport()->cursor().shape(), Qt::WhatsThisCursor);

    // The class's lines shown: a texture's picture (the figure's 16 x 16 skin).
    v.SetSelectedRow(s.ToggleShowInherited(v.SelectedRow()));
    const int tweak = rowWith(s, "\"sample_skin\"");
    ASSERT_GE(tweak, 0);
    v.SetTopRow(tweak - 3);
    QApplication::processEvents();
    moveTo(v, pointOf(v, tweak, "\"sample_skin\""));
    ASSERT_NE(fntHint, nullptr);
    EXPECT_EQ(fntHint->size(), QSize(20, 20));
    // An inventory item's icon.
    const int crate = rowWith(s, "\"items\\\\sample_crate");
    ASSERT_GE(crate, 0);
    moveTo(v, pointOf(v, crate, "\"items"));
    ASSERT_NE(fntHint, nullptr);
    EXPECT_EQ(fntHint->size(), QSize(52, 52));
    shot("VORKUL_HINT_SHOT", "-picture.png");

    // A double-click on a GOSUB target jumps to its label's row, recorded in the history.
    const int gosub = rowWith(s, "GOSUB talk");
    v.SetTopRow(std::max(0, gosub - 3));
    QApplication::processEvents();
    QTest::mouseDClick(v.viewport(), Qt::LeftButton, {}, pointOf(v, gosub, "talk"));
    QApplication::processEvents();
    EXPECT_EQ(fntHint, nullptr);
    EXPECT_EQ(v.SelectedRow(), rowWith(s, ">>talk"));
    EXPECT_EQ(w.PredList().size(), 1u);
    EXPECT_TRUE(w.NextList().empty());

    // On a localised text: its speech on the Sound page; Back returns to the script.
    const int welcome = rowWith(s, "[figure_welcome]");
    v.SetTopRow(std::max(0, welcome - 3));
    QApplication::processEvents();
    QTest::mouseDClick(v.viewport(), Qt::LeftButton, {}, pointOf(v, welcome, "[figure_welcome]"));
    QApplication::processEvents();
    EXPECT_EQ(w.ActivePage(), pgSound);
    EXPECT_TRUE(SameText(GetNodePath(w.SelectedNode()), "SPEECH\\english\\figure_welcome.wav"));
    EXPECT_EQ(w.PredList().size(), 2u); // the selection kept the history
    shot("VORKUL_HINT_SHOT", "-followed.png");
    w.imgPred_OnClick();
    QApplication::processEvents();
    EXPECT_EQ(w.ActivePage(), pgScript);
    EXPECT_TRUE(SameText(GetNodePath(w.SelectedNode()), SampleScript::Instance));
    TScriptObj& back = *w.ShownScript();
    EXPECT_EQ(back.LineOfRow(v.SelectedRow()), back.LineOfRow(rowWith(back, "[figure_welcome]")));
    // Back again undoes the label jump: the caret is on the GOSUB line again.
    w.imgPred_OnClick();
    QApplication::processEvents();
    EXPECT_EQ(v.SelectedRow(), rowWith(back, "GOSUB talk"));
}

} // namespace

namespace {

// Selecting a sound in the tree while speech plays: the speech stops, its files go, and the
// Sound page keeps its own file.
TEST_F(WindowTest, TreeSelectionDuringSpeechKeepsTheSoundPagesFile) {
    TTestWindow& w = Start();
    w.resize(1000, 700);
    w.SelectNode(Node(SampleScript::Instance));
    TScriptView& v = *w.Memo;
    QApplication::processEvents();
    const int speak = rowWith(*w.ShownScript(), "[figure_welcome]");
    moveTo(v, pointOf(v, speak, "[figure_welcome]"));
    ASSERT_NE(fntHint, nullptr);
    const std::string playing = w.mpWav->Player.FileName;
    ASSERT_EQ(fntHint->FSounds.size(), 1u);
    const std::string queued = fntHint->FSounds.front();
    EXPECT_TRUE(std::filesystem::exists(playing));
    EXPECT_TRUE(std::filesystem::exists(queued));

    w.SelectNode(Node(SampleEntry::Tone));
    EXPECT_EQ(w.ActivePage(), pgSound);
    EXPECT_EQ(fntHint, nullptr);
    EXPECT_FALSE(std::filesystem::exists(queued));
    EXPECT_TRUE(w.mpWav->Player.IsOpen());
    EXPECT_TRUE(std::filesystem::exists(w.mpWav->Player.FileName));
    EXPECT_NE(w.mpWav->Player.FileName, queued);
}

} // namespace

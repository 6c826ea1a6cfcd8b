// The Script page in the real window: a selected script shows merged with its class, its
// rows painted, the caret and breakpoints following the mouse and the keys.
#include "WindowFixture.h"

#include "script/u_Script.h"
#include "script/u_ScriptView.h"
#include "tests/support/ScriptFixture.h"

#include <QImage>
#include <QScrollBar>
#include <cstdlib>

namespace {

// The row whose line text, trimmed, is Text (-1 when none).
int rowOf(const TScriptObj& S, const std::string& Text) {
    for (size_t r = 0; r < S.FRowToLine.size(); ++r) {
        const std::string& t = S.FLines[size_t(S.FRowToLine[r])].Text;
        if (t.find_first_not_of(' ') != std::string::npos &&
            t.substr(t.find_first_not_of(' ')) == Text)
            return int(r);
    }
    return -1;
}

// The pixel colour at the middle of a row's gutter and at x of its text.
QColor at(TScriptView& V, int Row, int X) {
    const QImage img = V.viewport()->grab().toImage();
    return img.pixelColor(X, (Row - V.TopRow()) * TScriptView::RowHeight + 8);
}

TEST_F(WindowTest, ScriptPageShowsTheMergedScript) {
    TTestWindow& w = Start();
    w.resize(1000, 760);
    w.SelectNode(Node(SampleScript::Instance));
    ASSERT_EQ(w.ActivePage(), pgScript);
    EXPECT_TRUE(w.TabVisible(pg3D)); // the figure's model
    TScriptObj& s = *w.ShownScript();
    TScriptView& v = *w.Memo;
    EXPECT_EQ(s.FMemo, &v);
    // The class's events are merged in; hidden, the rows are the instance's own lines.
    std::vector<std::string> own;
    s.GetOwnLines(own);
    EXPECT_EQ(v.RowCount(), int(own.size()));
    EXPECT_GT(s.FLines.size(), own.size());
    ASSERT_NE(rowOf(s, "SET_NAME \"Figure by the door\""), -1);
    EXPECT_EQ(rowOf(s, "SET_NAME \"figure\""), -1); // inherited: hidden

    // Shown: the class lines appear, on their grey background.
    v.SetSelectedRow(rowOf(s, "SET_NAME \"Figure by the door\""));
    const int caret = s.ToggleShowInherited(v.SelectedRow());
    v.SetSelectedRow(caret);
    EXPECT_EQ(v.RowCount(), int(s.FLines.size()));
    EXPECT_EQ(s.FLines[size_t(s.LineOfRow(caret))].Text, "  SET_NAME \"Figure by the door\"");
    const int inherited = rowOf(s, "SET_NAME \"figure\"");
    ASSERT_NE(inherited, -1);
    v.SetTopRow(0);
    QApplication::processEvents();
    EXPECT_EQ(at(v, inherited, 600), QColor(240, 240, 244));
    EXPECT_EQ(at(v,
                 rowOf(s, "SET \xA7"
                          "life 35"),
                 600),
              v.palette().color(QPalette::Base));

    // A press in the gutter of a code line sets a breakpoint (red row), again clears it;
    // on a comment-only line it sets none.
    const int code = rowOf(s, "SET #talked 1");
    const QPoint gutter(10, (code - v.TopRow()) * TScriptView::RowHeight + 5);
    QTest::mouseClick(v.viewport(), Qt::LeftButton, {}, gutter);
    EXPECT_TRUE(s.LineObject(s.LineOfRow(code))->BreakPoint);
    EXPECT_EQ(at(v, code, 600), QColor(255, 0, 0));
    QTest::mouseClick(v.viewport(), Qt::LeftButton, {}, gutter);
    EXPECT_FALSE(s.LineObject(s.LineOfRow(code))->BreakPoint);
    const int comment = rowOf(s, "// greets once");
    QTest::mouseClick(v.viewport(), Qt::LeftButton, {},
                      QPoint(10, (comment - v.TopRow()) * TScriptView::RowHeight + 5));
    EXPECT_FALSE(s.LineObject(s.LineOfRow(comment))->BreakPoint);

    // A press in the text places the caret; a drag selects; the keys move the caret row.
    const int w7 = v.ColumnWidth();
    QTest::mouseClick(v.viewport(), Qt::LeftButton, {}, QPoint(31, 8));
    EXPECT_EQ(v.SelectedRow(), v.TopRow());
    EXPECT_EQ(v.FCaretCol, 0);
    QTest::mousePress(v.viewport(), Qt::LeftButton, {}, QPoint(30 + 2 + 5 * w7 + 1, 8));
    EXPECT_EQ(v.FCaretCol, 5);
    QTest::mouseMove(v.viewport(), QPoint(30 + 2 + 2 * w7 + 1, 8));
    QTest::mouseRelease(v.viewport(), Qt::LeftButton, {}, QPoint(30 + 2 + 2 * w7 + 1, 8));
    EXPECT_TRUE(v.FSelActive);
    EXPECT_EQ(v.FSelEndCol, 2);
    const int row = v.SelectedRow();
    QTest::keyClick(&v, Qt::Key_Down);
    EXPECT_EQ(v.SelectedRow(), row + 1);
    QTest::keyClick(&v, Qt::Key_End, Qt::ControlModifier); // the editor's Ctrl+End
    EXPECT_EQ(v.SelectedRow(), v.RowCount() - 1);
    EXPECT_GT(v.TopRow(), 0); // scrolled to the caret
    QTest::keyClick(&v, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(v.TopRow(), 0);

    // The caret blinks only while the Script page is active.
    const bool on = v.FCaretOn;
    v.timerBlinkTimer();
    EXPECT_NE(v.FCaretOn, on);

    if (const char* shot = std::getenv("VORKUL_SCRIPT_SHOT")) {
        s.FCurLine = s.LineOfRow(rowOf(s, "IF (#talked == 1) ACCEPT"));
        s.LineObject(s.LineOfRow(rowOf(s, "SPEAK -p [figure_welcome]")))->BreakPoint = true;
        v.SetSelectedRow(rowOf(s, "SET #talked 1"));
        v.FCaretCol = 6;
        v.FCaretOn = true;
        v.Repaint();
        QApplication::processEvents();
        w.grab().save(shot);
    }
}

// Back returns to the script's rows as they were left: first visible row and caret row.
TEST_F(WindowTest, HistoryKeepsTheScriptRows) {
    TTestWindow& w = Start();
    w.resize(1000, 400);
    w.SelectNode(Node(SampleScript::Instance));
    TScriptView& v = *w.Memo;
    ASSERT_GT(v.RowCount(), v.VisibleRows());
    v.SetTopRow(3);
    v.SetSelectedRow(5);
    w.PushPred(); // a jump the program makes
    w.ProgramSelect(Node(SampleEntry::Tone));
    ASSERT_EQ(w.PredList().size(), 1u);
    EXPECT_EQ(w.PredList().front()->Kind, 1);
    EXPECT_EQ(w.PredList().front()->ItemIndex, 5);
    EXPECT_EQ(w.PredList().front()->TopIndex, 3);
    w.imgPred_OnClick();
    EXPECT_EQ(w.ActivePage(), pgScript);
    EXPECT_EQ(v.TopRow(), 3);
    EXPECT_EQ(v.SelectedRow(), 5);
}

} // namespace

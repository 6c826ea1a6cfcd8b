// The script view's rows as painted: gutter glyphs, current line, breakpoints, selection and
// caret; presses in the gutter and the text; rows scrolled out of view.
#include "script/u_ScriptView.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

void send(QWidget* W, QEvent::Type Type, QPoint P) {
    const Qt::MouseButtons buttons =
        Type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent e(Type, QPointF(P), W->mapToGlobal(QPointF(P)), Qt::LeftButton, buttons, {});
    QApplication::sendEvent(W, &e);
}
void click(QWidget* W, QPoint P) {
    send(W, QEvent::MouseButtonPress, P);
    send(W, QEvent::MouseButtonRelease, P);
}
void doubleClick(QWidget* W, QPoint P) {
    click(W, P);
    send(W, QEvent::MouseButtonDblClick, P);
    send(W, QEvent::MouseButtonRelease, P);
}

class ScriptViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        BreakPointGlyph = MakeBreakPointGlyph();
        CurrentLineGlyph = MakeCurrentLineGlyph();
        CodeLineGlyph = MakeCodeLineGlyph();
        for (const char* t : {"ON MAIN {",
                              "  SET \xA7"
                              "a 1",
                              "  // a comment", "", "}"})
            Script.FLines.emplace_back(t);
        Script.FMemo = &View;
        View.ScriptSource = [this] { return &Script; };
        Script.FormatAllLines(true, false);
        Script.BuildVisibleRows();
        View.resize(400, 3 * TScriptView::RowHeight + 2 * View.frameWidth());
        View.show();
    }
    // The viewport painted into an image.
    QImage paint() {
        QImage img(View.viewport()->size(), QImage::Format_RGB32);
        QPainter p(&img);
        View.PaintRows(p);
        return img;
    }
    static QColor at(const QImage& Img, int Row, int X) { return Img.pixelColor(X, Row * 16 + 8); }
    // Whether any pixel of a row's gutter in [X0, X1) differs from the button face.
    bool gutterMarked(const QImage& Img, int Row, int X0, int X1) {
        const QColor face = View.palette().color(QPalette::Button);
        for (int y = Row * 16; y < Row * 16 + 16; ++y)
            for (int x = X0; x < X1; ++x)
                if (Img.pixelColor(x, y) != face) return true;
        return false;
    }
    TScriptObj Script;
    TScriptView View;
};

TEST_F(ScriptViewTest, RowsAndGutter) {
    Script.FCurLine = 1;
    Script.LineObject(1)->BreakPoint = true;
    QImage img = paint();
    EXPECT_EQ(at(img, 1, 200), QColor(48, 48, 144)); // the current line, over its breakpoint
    EXPECT_TRUE(gutterMarked(img, 1, 2, 13));        // breakpoint picture
    EXPECT_TRUE(gutterMarked(img, 1, 14, 27));       // current-line picture
    EXPECT_TRUE(gutterMarked(img, 0, 4, 9));         // code picture on "ON MAIN {"
    EXPECT_FALSE(gutterMarked(img, 2, 0, 27));       // a comment holds no code
    Script.FCurLine = -1;
    img = paint();
    EXPECT_EQ(at(img, 1, 200), QColor(255, 0, 0));
    EXPECT_EQ(at(img, 2, 200), View.palette().color(QPalette::Base));
}

// The current line over a breakpoint shows the breakpoint's picture as a breakpoint row does,
// with no code picture drawn over it.
TEST_F(ScriptViewTest, CurrentBreakpointRowShowsTheBreakpointPictureAlone) {
    Script.LineObject(1)->BreakPoint = true;
    const QRect pictures(0, 16, 14, 16); // the breakpoint's and the code's places on row 1
    const QImage breakpointRow = paint().copy(pictures);
    Script.FCurLine = 1;
    const QImage currentRow = paint().copy(pictures);
    EXPECT_EQ(currentRow, breakpointRow);
}

// A selection over several rows, made from its end back to its start: the first row from
// its column to the right edge (the blank before "MAIN" stays unlit), the rows between
// whole, the last row up to its column.
TEST_F(ScriptViewTest, SelectionOverRowsPaintsFromTheFirstColumnToTheLast) {
    const int w = View.ColumnWidth();
    const int right = View.viewport()->width() - 1;
    View.FSelActive = true;
    View.FSelStartRow = 2; // "  // a comment" up to column 5
    View.FSelStartCol = 5;
    View.FSelEndRow = 0; // "ON MAIN {" from column 7
    View.FSelEndCol = 7;
    const QImage img = paint();
    const QColor hl = View.palette().color(QPalette::Highlight);
    const struct {
        int Row, X;
        bool Lit;
    } cases[] = {
        {0, 30 + 2 * w + w / 2, false},
        {0, 30 + 7 * w - 1, false},
        {0, 30 + 7 * w, true},
        {0, right, true},
        {1, 30, true},
        {1, right, true},
        {2, 30, true},
        {2, 30 + 5 * w - 1, true},
        {2, 30 + 5 * w, false},
        {2, right, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(at(img, c.Row, c.X) == hl, c.Lit) << "row " << c.Row << " x " << c.X;
}

TEST_F(ScriptViewTest, SelectionOnOneLinePaintsTheColumnsBetween) {
    const int w = View.ColumnWidth();
    View.FSelActive = true;
    View.FSelStartRow = View.FSelEndRow = 2;
    View.FSelStartCol = 5; // from 5 back to 2: columns 2, 3 and 4
    View.FSelEndCol = 2;
    const QImage img = paint();
    const QColor hl = View.palette().color(QPalette::Highlight);
    EXPECT_NE(at(img, 2, 30 + 2 * w - 1), hl);
    EXPECT_EQ(at(img, 2, 30 + 2 * w), hl);
    EXPECT_EQ(at(img, 2, 30 + 5 * w - 1), hl);
    EXPECT_NE(at(img, 2, 30 + 5 * w), hl);
    EXPECT_NE(at(img, 1, 30 + 3 * w), hl);
}

TEST_F(ScriptViewTest, PressesInTheGutterAndTheText) {
    View.resize(400, 6 * TScriptView::RowHeight + 2 * View.frameWidth());
    auto press = [&](int x, int row) { click(View.viewport(), QPoint(x, row * 16 + 4)); };
    press(30, 1); // x = 30 is the gutter: a breakpoint on the code line
    EXPECT_TRUE(View.FGutterPress);
    EXPECT_TRUE(Script.LineObject(1)->BreakPoint);
    Script.LineObject(2)->BreakPoint = true;
    press(10, 2); // a comment line: cleared, not set
    EXPECT_FALSE(Script.LineObject(2)->BreakPoint);
    press(10, 3); // an empty own line: nothing
    EXPECT_EQ(Script.LineObject(3), nullptr);
    press(31, 0); // the text: column (31 - 30 - 2) / W, towards zero
    EXPECT_FALSE(View.FGutterPress);
    EXPECT_EQ(View.FCaretCol, 0);
    EXPECT_EQ(View.SelectedRow(), 0);
    // A double-click in the gutter neither follows a link nor selects a word.
    int follow = 0, select = 0;
    View.OnFollowLink = [&](int, int, QPoint) { return ++follow, false; };
    View.OnSelectWord = [&] { ++select; };
    doubleClick(View.viewport(), QPoint(10, 4));
    EXPECT_EQ(follow + select, 0);
    doubleClick(View.viewport(), QPoint(60, 4));
    EXPECT_EQ(follow, 1);
    EXPECT_EQ(select, 1);
}

// A move with a button held drags the selection only when no word is selected; otherwise
// (a word selected by a double-click, or no button) it hovers and shows the preview.
TEST_F(ScriptViewTest, MovesDragOrHover) {
    View.resize(400, 6 * TScriptView::RowHeight + 2 * View.frameWidth());
    int hints = 0;
    View.OnShowLinkHint = [&](int, int, QPoint) { ++hints; };
    const QPoint to(30 + 2 + 6 * View.ColumnWidth() + 1, 16 + 4); // column 6 of row 1
    const struct {
        bool WordSelected;
        Qt::MouseButtons Held;
        bool Drags;
    } cases[] = {
        {false, Qt::LeftButton, true},
        {false, Qt::RightButton, true},
        {true, Qt::LeftButton, false},
        {true, Qt::NoButton, false},
        {false, Qt::NoButton, false},
    };
    for (const auto& c : cases) {
        send(View.viewport(), QEvent::MouseButtonPress, QPoint(60, 4)); // row 0, column 3
        View.FWordSelected = c.WordSelected;
        hints = 0;
        QMouseEvent move(QEvent::MouseMove, QPointF(to), View.viewport()->mapToGlobal(QPointF(to)),
                         Qt::NoButton, c.Held, {});
        QApplication::sendEvent(View.viewport(), &move);
        const std::string what =
            std::string(c.WordSelected ? "word selected, " : "") + (c.Held ? "held" : "no button");
        EXPECT_EQ(View.FSelActive, c.Drags) << what;
        EXPECT_EQ(View.FSelEndRow, c.Drags ? 1 : 0) << what;
        EXPECT_EQ(hints, c.Drags ? 0 : 1) << what;
        send(View.viewport(), QEvent::MouseButtonRelease, to);
    }
}

TEST_F(ScriptViewTest, RowsAtPointsAndScrolling) {
    EXPECT_EQ(View.RowAt(2 * 16 + 1), 2);
    EXPECT_EQ(View.RowAt(10 * 16), View.RowCount()); // below the last row
    View.SetSelectedRow(4);                          // scrolls it into view
    EXPECT_EQ(View.TopRow(), 2);
    EXPECT_EQ(View.RowAt(0), 2);
    View.SetRowCount(0); // emptied for another script
    EXPECT_EQ(View.SelectedRow(), -1);
    EXPECT_EQ(View.TopRow(), 0);
}

} // namespace

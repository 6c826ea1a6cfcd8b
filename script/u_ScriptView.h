#pragma once
// The script view Memo of the Script page: a row count over the shown script object's rows,
// each row painted from the line's display model (gutter with its glyphs, current line,
// breakpoints, inherited lines, selection and a blinking caret). Presses in the gutter toggle
// breakpoints, presses in the text place the caret and start a selection, dragging extends
// it; hovering and double-clicks are handed to the link previews and link navigation.
#include "script/u_Script.h"

#include <QAbstractScrollArea>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRawFont>
#include <functional>

class QInputMethodEvent;
class QKeyEvent;
class QPainter;

// The gutter pictures: empty until the main window gives them at start-up.
extern QImage BreakPointGlyph, CurrentLineGlyph, CodeLineGlyph;
// Our own artwork for the three pictures: a red disc, a yellow arrow, a small blue square.
QImage MakeBreakPointGlyph();
QImage MakeCurrentLineGlyph();
QImage MakeCodeLineGlyph();

class TScriptView : public QAbstractScrollArea, public IScriptMemo {
    Q_OBJECT
public:
    static constexpr int RowHeight = 16;
    static constexpr int TextLeft = 30; // the text starts this far right of a row's left edge
    static constexpr int Edge = 2;      // the width of a 3D edge, in the caret's column rule

    explicit TScriptView(QWidget* Parent = nullptr);

    // The script object whose rows are shown (the main window's FScript, which it replaces).
    std::function<TScriptObj*()> ScriptSource;
    TScriptObj* Script() const { return ScriptSource ? ScriptSource() : nullptr; }

    // ---- the list ----
    void SetRowCount(int Count) override;
    int RowCount() const override { return FRowCount; }
    int SelectedRow() const override { return FSelectedRow; }
    void SetSelectedRow(int Row) override;
    int ColumnWidth() const override { return FColumnWidth; }
    void Repaint() override;
    int TopRow() const;
    void SetTopRow(int Row);
    // Rows that fit in the view, the last one possibly cut.
    int VisibleRows() const;
    // The row at y of the viewport; the row count when below the last row.
    int RowAt(int Y) const;

    // ---- painting ----
    // Paints row Row into Rect (MemoDrawItem) and one line into Rect (DrawLine).
    void MemoDrawItem(QPainter& P, int Row, const QRect& Rect, bool Selected);
    void DrawLine(QPainter& P, int Line, const QRect& Rect, bool Selected, bool CaretOn,
                  int CaretCol, bool SelActive, int SelFirstCol, int SelFirstLine, int SelLastCol,
                  int SelLastLine);
    // Paints every visible row and the empty part below them.
    void PaintRows(QPainter& P);
    // Repaints one row (-1: the caret row) when it is visible.
    void DrawMemoLine(int Row);
    void timerBlinkTimer();
    // The caret column of a press at x (viewport pixels).
    int ColumnAt(int X) const;
    // Ends the selection without a repaint: for changes of which rows stand for which lines.
    void DropSelection() {
        FSelActive = false;
        FWordSelected = false;
    }

    // ---- view state ----
    int FCaretCol = 0;
    bool FCaretOn = true;
    bool FSelActive = false;
    int FSelStartCol = 0, FSelStartRow = 0;
    int FSelEndCol = 0, FSelEndRow = 0;
    bool FWordSelected = false;
    int FMouseRow = 0;
    int FPressX = 0;
    bool FGutterPress = false;

    // ---- what other parts of the Script page answer ----
    std::function<bool()> CaretBlinks;          // the Script page is active
    std::function<void()> OnUpdateDebugButtons; // the toolbar pictures for the caret row
    std::function<void(int Line, int X, QPoint Global)> OnShowLinkHint;
    std::function<bool(int Line, int X, QPoint Global)> OnFollowLink; // true: a link followed
    std::function<void()> OnSelectWord;
    // Keys go here first (editing, the debugger's keys); true: handled.
    std::function<bool(QKeyEvent*)> OnKeyDown;
    // Text the input method committed (dead keys, compose sequences), to be typed.
    std::function<void(const QString&)> OnTextInput;
    QVariant inputMethodQuery(Qt::InputMethodQuery Query) const override;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void scrollContentsBy(int Dx, int Dy) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void inputMethodEvent(QInputMethodEvent* Event) override;

private:
    void updateScrollBar();
    void updateDebugButtons();
    QRect rowRect(int Row) const;
    // Glyph runs: the glyph of each byte at its column (x + i * W), gathered while the style
    // stays and drawn at once.
    void addToRun(QPainter& P, uint8_t Style, std::string_view Bytes, int X, int Baseline);
    void flushRun(QPainter& P, uint8_t Style, const QColor& Color);

    // One style of the view's font: its raw font and the glyph of every Windows-1252 byte.
    struct TStyleGlyphs {
        QRawFont Raw;
        quint32 Glyph[256] = {};
    };

    int FRowCount = 0;
    int FSelectedRow = -1;
    int FColumnWidth = 7;
    QFont FFonts[8]; // the view's font in every combination of bold, italic, underline
    TStyleGlyphs FGlyphs[8];
    int FAscent = 0, FTextHeight = 0;
    QList<quint32> FRunGlyphs; // reused by drawRun
    QList<QPointF> FRunPoints;
    bool FDoubleClick = false; // the press is the second of a double-click
    bool FPressed = false;
};

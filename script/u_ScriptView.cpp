/*
 * Paints a script as a scrolling list of equally high rows with a gutter, a caret and a selection,
 * and turns mouse, key and input-method events into changes of that state or calls of the On
 * callbacks. The constructor prepares the fonts and glyph tables that painting reads. Rows count
 * what is visible, lines count what the script holds: MemoDrawItem translates rows through
 * LineOfRow before DrawLine paints. Handlers change the selected row, the caret column and the
 * selection ends, then ask the viewport for an update; the drawing itself follows in paintEvent.
 */
#include "script/u_ScriptView.h"

#include "platform/Text1252.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <algorithm>
#include <array>

// Null until something assigns them; DrawLine skips a null image, so the view also paints without
// artwork.
QImage BreakPointGlyph, CurrentLineGlyph, CodeLineGlyph;

// ---- artwork ----

QImage MakeBreakPointGlyph() {
    QImage img(11, 11, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient g(QPointF(3.8, 3.5), 7.0);
    g.setColorAt(0, QColor(255, 170, 160));
    g.setColorAt(0.45, QColor(225, 30, 20));
    g.setColorAt(1, QColor(130, 0, 0));
    p.setBrush(g);
    p.setPen(QPen(QColor(90, 0, 0), 1));
    // The half-pixel inset makes the one-pixel pen cover whole pixels: an outline from 0.5 to 10.5
    // paints from 0 to 11, the full image.
    p.drawEllipse(QRectF(0.5, 0.5, 10, 10));
    return img;
}

QImage MakeCurrentLineGlyph() {
    QImage img(12, 12, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath arrow;
    arrow.moveTo(0.5, 3.5);
    arrow.lineTo(5.5, 3.5);
    arrow.lineTo(5.5, 0.5);
    arrow.lineTo(11.5, 6);
    arrow.lineTo(5.5, 11.5);
    arrow.lineTo(5.5, 8.5);
    arrow.lineTo(0.5, 8.5);
    arrow.closeSubpath();
    QLinearGradient g(0, 0, 0, 12);
    g.setColorAt(0, QColor(255, 250, 150));
    g.setColorAt(1, QColor(230, 170, 0));
    p.setBrush(g);
    p.setPen(QPen(QColor(110, 70, 0), 1));
    p.drawPath(arrow);
    return img;
}

QImage MakeCodeLineGlyph() {
    QImage img(5, 5, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.fillRect(0, 0, 5, 5, QColor(40, 90, 170));
    p.fillRect(1, 1, 2, 2, QColor(150, 190, 255));
    return img;
}

// ---- text ----

namespace {

// Windows-1252 bytes to the characters Qt draws, one table lookup a byte.
const QChar* cp1252Table() {
    // Built on the first call and kept for the life of the program, so the returned pointer stays
    // valid.
    static const auto table = [] {
        std::array<QChar, 256> t{};
        for (int b = 0; b < 256; ++b) {
            const char c = char(b);
            const QString s = QString::fromUtf8(Cp1252ToUtf8(std::string_view(&c, 1)));
            // A byte that converts to nothing keeps its own number as the character, so that no
            // entry is left unset.
            t[size_t(b)] = s.isEmpty() ? QChar(b) : s[0];
        }
        t[0] = QChar(' ');
        return t;
    }();
    return table.data();
}

// Gives one character for one byte, so a position in the result is also the byte's offset and its
// column.
QString toQ(std::string_view s) {
    const QChar* t = cp1252Table();
    QString r(qsizetype(s.size()), Qt::Uninitialized);
    QChar* d = r.data();
    // The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed.
    for (size_t i = 0; i < s.size(); ++i) d[i] = t[uint8_t(s[i])];
    return r;
}

// Takes 0xRRGGBB: 0x800080 gives red 128, green 0, blue 128.
QColor rgb(uint32_t c) {
    return QColor(int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF));
}

const QColor kInheritedBack(240, 240, 244);
const QColor kCurrentBack(48, 48, 144), kCurrentDark(0, 0, 48), kCurrentLight(127, 127, 255);
const QColor kBreakBack(255, 0, 0), kBreakDark(160, 0, 0), kBreakLight(255, 96, 96);

} // namespace

// ---- the list ----

TScriptView::TScriptView(QWidget* Parent) : QAbstractScrollArea(Parent) {
    QFont base("Courier New");
    base.setStyleHint(QFont::TypeWriter);
    base.setFixedPitch(true);
    base.setPixelSize(12);
    // The index is the style's low three bits, so a style byte masked with 7 picks its font here
    // and its glyphs in FGlyphs.
    for (int s = 0; s < 8; ++s) {
        FFonts[s] = base;
        FFonts[s].setBold(s & fsBold);
        FFonts[s].setItalic(s & fsItalic);
        FFonts[s].setUnderline(s & fsUnderline);
    }
    setFont(base);
    const QFontMetrics metrics(base);
    // Measured on the plain font and used for the bold and italic ones too, which keeps columns
    // aligned across styles. At least 1, because ColumnAt and DrawLine divide by it.
    FColumnWidth = std::max(1, metrics.horizontalAdvance(QChar('M')));
    FAscent = metrics.ascent();
    FTextHeight = metrics.height();
    // Glyphs are placed by column, never laid out: a column is exactly W pixels wide.
    QString all(256, QChar(' '));
    const QChar* table = cp1252Table();
    for (int b = 0; b < 256; ++b) all[b] = table[b];
    for (int st = 0; st < 8; ++st) {
        TStyleGlyphs& g = FGlyphs[st];
        g.Raw = QRawFont::fromFont(FFonts[st]);
        const QList<quint32> glyphs = g.Raw.glyphIndexesForString(all);
        // Position b in the string is byte b, so the glyph list can be read by byte. An invalid
        // raw font gives a shorter list, hence the second bound; addToRun then lays the text out
        // instead.
        for (int b = 0; b < 256 && b < glyphs.size(); ++b) g.Glyph[b] = glyphs[b];
    }
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled); // composed characters arrive as committed text
    // Moves without a pressed button must arrive as well, for the hover cursor and the link hints.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    // Qt no longer clears the background before a paint, so PaintRows has to cover the area below
    // the last row itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    verticalScrollBar()->setSingleStep(1);
}

void TScriptView::SetRowCount(int Count) {
    FRowCount = std::max(0, Count);
    // A shorter list pulls the selected row back to the new last row; with 5 rows left, row 8
    // becomes row 4.
    if (FSelectedRow >= FRowCount) FSelectedRow = FRowCount - 1;
    if (FRowCount == 0) { // emptied for another script: nothing of the old one stays selected
        FSelectedRow = -1;
        FSelActive = false;
        FWordSelected = false;
    }
    updateScrollBar();
    viewport()->update();
}

// Selects a row, or none for -1 or a row out of range, and scrolls just far enough to show it
// whole. With 10 full rows from top row 0, selecting row 12 makes row 3 the top.
void TScriptView::SetSelectedRow(int Row) {
    if (Row < -1 || Row >= FRowCount) Row = -1;
    const int old = FSelectedRow;
    FSelectedRow = Row;
    if (Row >= 0) { // scrolled into view
        const int top = TopRow();
        const int full = std::max(1, viewport()->height() / RowHeight);
        if (Row < top)
            SetTopRow(Row);
        else if (Row >= top + full)
            SetTopRow(Row - full + 1);
    }
    // FSelectedRow has changed by now, so an old value of -1 makes DrawMemoLine redraw the new
    // row, which does no harm.
    if (old != Row) {
        DrawMemoLine(old);
        DrawMemoLine(Row);
    }
}

void TScriptView::Repaint() {
    viewport()->update();
}

int TScriptView::TopRow() const {
    return verticalScrollBar()->value();
}

void TScriptView::SetTopRow(int Row) {
    verticalScrollBar()->setValue(Row);
}

// Rounds up to count a partly visible last row, unlike the full-row counts used for scrolling:
// rows 15 pixels high in a viewport of 100 give 7 here and 6 there.
int TScriptView::VisibleRows() const {
    return (viewport()->height() + RowHeight - 1) / RowHeight;
}

// A position above the viewport counts as the top row. Below the last row the result is FRowCount,
// which callers must test for before using it as a row.
int TScriptView::RowAt(int Y) const {
    if (Y < 0) return TopRow();
    const int row = TopRow() + Y / RowHeight;
    return row < FRowCount ? row : FRowCount;
}

// X is a viewport pixel, gutter included. With columns 7 pixels wide, offsets 14 to 20 from the
// first column's left edge give column 2.
int TScriptView::ColumnAt(int X) const {
    return (X - TextLeft - Edge) / FColumnWidth; // truncates towards zero
}

// Has to run after a change of the row count or the height. The last top row leaves a full page:
// 100 rows with 30 whole ones in view scroll up to 70.
void TScriptView::updateScrollBar() {
    const int full = std::max(1, viewport()->height() / RowHeight);
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(full);
    bar->setRange(0, std::max(0, FRowCount - full));
}

QRect TScriptView::rowRect(int Row) const {
    return QRect(0, (Row - TopRow()) * RowHeight, viewport()->width(), RowHeight);
}

void TScriptView::updateDebugButtons() {
    if (OnUpdateDebugButtons) OnUpdateDebugButtons();
}

// ---- painting ----

void TScriptView::addToRun(QPainter& P, uint8_t Style, std::string_view Bytes, int X,
                           int Baseline) {
    // Collects glyphs for flushRun, whereas the underline and the fallback text are drawn at once;
    // the pen must therefore be set before this call.
    const TStyleGlyphs& g = FGlyphs[Style & 7];
    if (!g.Raw.isValid()) { // no raw font on this platform: lay the text out
        P.setFont(FFonts[Style & 7]);
        P.drawText(QPoint(X, Baseline), toQ(Bytes));
        return;
    }
    for (size_t i = 0; i < Bytes.size(); ++i) {
        const uint8_t b = uint8_t(Bytes[i]);
        // A blank needs no glyph, and skipping it shifts nothing, because positions come from the
        // byte index and not from the glyphs collected.
        if (b == ' ' || b == '\t') continue;
        FRunGlyphs.push_back(g.Glyph[b]);
        FRunPoints.push_back(QPointF(X + int(i) * FColumnWidth, Baseline));
    }
    if (Style & fsUnderline) { // under the whole token
        // At least one pixel below the baseline, even where the font's underline position rounds
        // down to 0.
        const int y = Baseline + std::max(1, int(g.Raw.underlinePosition()));
        P.drawLine(X, y, X + int(Bytes.size()) * FColumnWidth - 1, y);
    }
}

void TScriptView::flushRun(QPainter& P, uint8_t Style, const QColor&) {
    // Draws the collected glyphs with the pen P has now and the raw font of Style, so it must run
    // before either changes. The positions are already absolute, hence the origin of (0, 0).
    if (FRunGlyphs.isEmpty()) return;
    QGlyphRun run;
    run.setRawFont(FGlyphs[Style & 7].Raw);
    run.setGlyphIndexes(FRunGlyphs);
    run.setPositions(FRunPoints);
    P.drawGlyphRun(QPointF(0, 0), run);
    FRunGlyphs.clear();
    FRunPoints.clear();
}

void TScriptView::DrawMemoLine(int Row) {
    // Here -1 stands for the selected row; the call does nothing when no row is selected. It only
    // requests a repaint of the row's strip.
    if (Row == -1) Row = FSelectedRow;
    if (Row < 0) return;
    const int top = TopRow();
    if (Row < top || Row > top + VisibleRows()) return; // scrolled out of view
    viewport()->update(rowRect(Row));
}

void TScriptView::timerBlinkTimer() {
    // While the callback returns false the caret keeps its present state, shown or hidden.
    if (CaretBlinks && !CaretBlinks()) return;
    FCaretOn = !FCaretOn;
    DrawMemoLine(-1);
}

void TScriptView::MemoDrawItem(QPainter& P, int Row, const QRect& Rect, bool Selected) {
    const TScriptObj* s = Script();
    int c1 = -1, l1 = -1, c2 = -1, l2 = -1;
    // The selection is kept in rows but compared in lines, as the two differ while inherited lines
    // are hidden. A row beyond the list, such as an end left from a longer one, gives -1.
    auto lineOf = [&](int r) { return s && r >= 0 && r < FRowCount ? s->LineOfRow(r) : -1; };
    if (FSelActive) {
        c1 = FSelStartCol;
        l1 = lineOf(FSelStartRow);
        c2 = FSelEndCol;
        l2 = lineOf(FSelEndRow);
    }
    DrawLine(P, lineOf(Row), Rect, Selected, FCaretOn, FCaretCol, FSelActive, c1, l1, c2, l2);
}

void TScriptView::DrawLine(QPainter& P, int Line, const QRect& Rect, bool Selected, bool CaretOn,
                           int CaretCol, bool SelActive, int SelFirstCol, int SelFirstLine,
                           int SelLastCol, int SelLastLine) {
    const TScriptObj* script = Script();
    if (!script) return;
    // The selection's ends in order: by column on one line, else by line.
    int c1 = SelFirstCol, l1 = SelFirstLine, c2 = SelLastCol, l2 = SelLastLine;
    if (l1 == l2 ? c1 > c2 : l1 > l2) {
        std::swap(c1, c2);
        std::swap(l1, l2);
    }
    const int w = FColumnWidth;
    const int x0 = Rect.left(), y0 = Rect.top();
    const int x1 = x0 + Rect.width(), y1 = y0 + Rect.height();
    const int xt = x0 + TextLeft;
    const QPalette& pal = palette();
    const QRect text(xt, y0, x1 - xt, y1 - y0);

    // Gutter.
    P.fillRect(QRect(x0, y0, 27, y1 - y0), pal.color(QPalette::Button));
    P.fillRect(QRect(x0 + 27, y0, 1, y1 - y0), pal.color(QPalette::Light));
    P.fillRect(QRect(x0 + 28, y0, 1, y1 - y0), pal.color(QPalette::Dark));
    P.fillRect(QRect(x0 + 29, y0, 1, y1 - y0), pal.color(QPalette::Base));

    // The edge lines come after the fill, which would otherwise cover them. The left one lies at
    // xt - 1, one pixel before the text rectangle.
    auto frame = [&](const QColor& back, const QColor& dark, const QColor& light) {
        P.fillRect(text, back);
        P.setPen(dark);
        P.drawLine(xt - 1, y1 - 1, x1 - 2, y1 - 1);
        P.drawLine(x1 - 2, y1 - 1, x1 - 2, y0);
        P.setPen(light);
        P.drawLine(x1 - 2, y0, xt - 1, y0);
        P.drawLine(xt - 1, y0, xt - 1, y1 - 1);
    };
    // Paints the plain background first and the highlight over it. The first line is marked from
    // c1 to the right edge, the last from the left edge to c2, those between in full.
    auto selection = [&](const QColor& back) {
        P.fillRect(text, back);
        const QColor hl = pal.color(QPalette::Highlight);
        auto colX = [&](int c) { return xt + c * w; };
        if (l1 == l2) {
            // The end column is excluded, and a QRect made from two points includes both corners,
            // hence the - 1: columns 2 to 5 at 7 pixels cover offsets 14 to 34, three columns.
            if (Line == l1 && c1 != c2)
                P.fillRect(QRect(QPoint(colX(c1), y0), QPoint(colX(c2) - 1, y1 - 1)), hl);
        } else if (l1 < Line && Line < l2) {
            P.fillRect(text, hl);
        } else if (Line == l1) {
            P.fillRect(QRect(QPoint(colX(c1), y0), QPoint(x1 - 1, y1 - 1)), hl);
        } else if (Line == l2) {
            // An end at column 0 gives a rectangle of zero width, so nothing is marked on the last
            // line.
            P.fillRect(QRect(QPoint(xt, y0), QPoint(colX(c2) - 1, y1 - 1)), hl);
        }
    };
    auto glyph = [&](const QImage& img, int x, int y) {
        if (!img.isNull()) P.drawImage(x, y, img);
    };
    // Indexes FLines without a check, so call it only where obj is set, which proves that Line is
    // in range.
    auto holdsCode = [&] { return HoldsCode(script->FLines[size_t(Line)].Text); };

    const TASL_Ligne* obj = script->LineObject(Line);
    // Without the test for -1, a row that has no line would match a current line of -1.
    const bool current = Line != -1 && Line == script->FCurLine;
    bool white = false;
    // The current line wins over a breakpoint, and both win over the selection, which these framed
    // lines do not show. A breakpoint on the current line still shows its glyph in the gutter.
    if (obj && current) {
        frame(kCurrentBack, kCurrentDark, kCurrentLight);
        if (obj->BreakPoint)
            glyph(BreakPointGlyph, x0 + 2, y0 + 3);
        else if (holdsCode())
            glyph(CodeLineGlyph, x0 + 4, y0 + 6);
        // Right-aligned before the text: an arrow 12 pixels wide covers xt - 14 to xt - 3.
        glyph(CurrentLineGlyph, xt - CurrentLineGlyph.width() - 2, y0 + 2);
        white = true;
    } else if (obj && obj->BreakPoint) {
        frame(kBreakBack, kBreakDark, kBreakLight);
        glyph(BreakPointGlyph, x0 + 2, y0 + 3);
        white = true;
    } else if (obj) {
        const QColor back = obj->Inherited ? kInheritedBack : pal.color(QPalette::Base);
        if (SelActive)
            selection(back);
        else
            P.fillRect(text, back);
        if (holdsCode()) glyph(CodeLineGlyph, x0 + 4, y0 + 6);
    } else if (current) {
        frame(kCurrentBack, kCurrentDark, kCurrentLight);
        glyph(CurrentLineGlyph, xt - CurrentLineGlyph.width() - 2, y0 + 2);
    } else if (SelActive) {
        selection(pal.color(QPalette::Base));
    } else {
        P.fillRect(text, pal.color(QPalette::Base));
    }

    if (obj) {
        const std::string& lineText = script->FLines[size_t(Line)].Text;
        const int base = y0 + FAscent + (RowHeight - FTextHeight) / 2;
        // Glyphs may reach past the right edge. The clip is removed again below because P goes on
        // to paint the caret and further rows.
        P.setClipRect(text);
        if (obj->Inherited) {
            // One character more than fits, for a partly visible column: 100 pixels at 7 a column
            // give 15. The lower bound of 0 keeps a very narrow view from turning into a huge
            // size_t.
            const size_t fit = size_t(std::max(0, (x1 - xt) / w + 1));
            P.setPen(white ? QColor(Qt::white) : QColor(Qt::black));
            // An inherited line is drawn as one italic run in one colour; its items are not looked
            // at.
            addToRun(P, fsItalic, std::string_view(lineText).substr(0, fit), xt, base);
            flushRun(P, fsItalic, QColor());
        } else {
            const QColor textColor = pal.color(QPalette::Text);
            uint8_t style = 0;
            P.setPen(white ? QColor(Qt::white) : textColor);
            for (const TASL_Item& item : obj->Items) {
                if (const TASL_Fonte* f = std::get_if<TASL_Fonte>(&item)) {
                    // The tokens collected so far belong to the old style and colour, so they are
                    // drawn before the pen changes.
                    flushRun(P, style, QColor());
                    style = f->Style;
                    // White on a framed line overrides the item's colour; clScriptText stands for
                    // the palette's text colour rather than a fixed one.
                    P.setPen(white                      ? QColor(Qt::white)
                             : f->Color == clScriptText ? textColor
                                                        : rgb(f->Color));
                    continue;
                }
                const TASL_String& t = std::get<TASL_String>(item);
                // Stopping here relies on the items being in order of XStart.
                if (xt + t.XStart >= x1) break;
                const std::string_view tok = t.Text(lineText);
                // The first byte decides for the whole token. Underlined blanks go on to addToRun,
                // which draws no glyph for them but does draw the line.
                if (tok.empty() || ((tok[0] == ' ' || tok[0] == '\t') && !(style & fsUnderline)))
                    continue; // blanks draw nothing
                addToRun(P, style, tok, xt + t.XStart, base);
            }
            // The run buffers are members, so glyphs left in them would be drawn with a later run.
            flushRun(P, style, QColor());
        }
        P.setClipping(false);
    }

    if (Selected && CaretOn) {
        // The caret stands at the left edge of its column, so column 0 puts it where the text
        // begins.
        const int x = CaretCol * w + xt;
        P.setPen(obj && white ? Qt::white : Qt::black);
        P.drawLine(x, y0 + 1, x, y1 - 2);
    }
}

void TScriptView::PaintRows(QPainter& P) {
    const int top = TopRow();
    const int n = VisibleRows();
    const int width = viewport()->width();
    int y = 0;
    for (int row = top; row < FRowCount && row <= top + n; ++row, y += RowHeight)
        MemoDrawItem(P, row, QRect(0, y, width, RowHeight), row == FSelectedRow);
    // Covers what lies below the last row, across the full width; no gutter is drawn there.
    if (y < viewport()->height())
        P.fillRect(QRect(0, y, width, viewport()->height() - y), palette().color(QPalette::Base));
}

void TScriptView::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    PaintRows(p);
}

void TScriptView::resizeEvent(QResizeEvent* Event) {
    QAbstractScrollArea::resizeEvent(Event);
    updateScrollBar();
}

void TScriptView::scrollContentsBy(int, int) {
    // The new top row is already in the scroll bar; the whole viewport is painted afresh instead
    // of having its pixels shifted.
    viewport()->update();
}

// ---- mouse ----

void TScriptView::mousePressEvent(QMouseEvent* Event) {
    const int x = int(Event->position().x()), y = int(Event->position().y());
    FPressed = true;
    FGutterPress = x <= TextLeft;
    // Kept in text pixels for mouseDoubleClickEvent, which passes it to OnFollowLink.
    FPressX = x - TextLeft;
    FMouseRow = RowAt(y);
    // A press below the last row leaves the selected row as it was.
    if (FMouseRow < FRowCount) SetSelectedRow(FMouseRow); // the list selects the pressed row
    TScriptObj* s = Script();
    if (FGutterPress) {
        if (FMouseRow >= FRowCount || !s) return;
        const int line = s->LineOfRow(FMouseRow);
        if (TASL_Ligne* obj = s->LineObject(line)) {
            // A line without code cannot gain a breakpoint, and a press on it clears one it
            // already has.
            obj->BreakPoint = HoldsCode(s->FLines[size_t(line)].Text) && !obj->BreakPoint;
            if (FMouseRow == FSelectedRow) updateDebugButtons();
            DrawMemoLine(FMouseRow);
        }
        return;
    }
    FCaretCol = ColumnAt(x);
    FCaretOn = true;
    // A single press starts a new, empty selection at the caret. The second press of a
    // double-click skips this and leaves the decision to mouseDoubleClickEvent.
    if (!FDoubleClick) {
        FWordSelected = false;
        FSelStartCol = FSelEndCol = FCaretCol;
        FSelStartRow = FSelEndRow = FSelectedRow;
        // A dropped selection may have covered many rows, so everything is repainted; otherwise
        // the caret's row is enough.
        if (FSelActive) {
            FSelActive = false;
            viewport()->update();
        } else {
            DrawMemoLine(-1);
        }
        updateDebugButtons();
    }
    FDoubleClick = false;
}

void TScriptView::mouseMoveEvent(QMouseEvent* Event) {
    const int x = int(Event->position().x()), y = int(Event->position().y());
    if (x < TextLeft) return;
    TScriptObj* s = Script();
    if ((Event->buttons() & (Qt::LeftButton | Qt::RightButton)) && FPressed && !FWordSelected) {
        // A drag: the list moves its selected row along. A word selected by a double-click
        // stays as it is, and the move hovers.
        const int row = std::clamp(RowAt(y), 0, std::max(0, FRowCount - 1));
        if (FRowCount > 0) SetSelectedRow(row);
        FCaretCol = ColumnAt(x);
        // The start stays where the press put it and only the end moves, so dragging back to the
        // start makes the selection inactive again.
        FSelEndCol = FCaretCol;
        FSelEndRow = FSelectedRow;
        FSelActive = FSelEndCol != FSelStartCol || FSelEndRow != FSelStartRow;
        viewport()->update();
        return;
    }
    // Hover.
    const int row = RowAt(y);
    if (!s || row >= FRowCount) return;
    const int line = s->LineOfRow(row);
    switch (s->GetCursorAt(line, x - TextLeft)) {
    case crHandPoint:
        viewport()->setCursor(Qt::PointingHandCursor);
        break;
    case crNone:
        viewport()->setCursor(Qt::BlankCursor);
        break;
    default:
        viewport()->setCursor(Qt::ArrowCursor);
        break;
    }
    // Called after the cursor is chosen, so a callback that sets a cursor of its own has the last
    // word.
    if (OnShowLinkHint) OnShowLinkHint(line, x - TextLeft, Event->globalPosition().toPoint());
}

void TScriptView::mouseReleaseEvent(QMouseEvent*) {
    FPressed = false;
    updateDebugButtons(); // MemoClick
}

void TScriptView::mouseDoubleClickEvent(QMouseEvent* Event) {
    FDoubleClick = true;
    // Qt sends this event in place of a second press, so the press handling has to be called from
    // here.
    mousePressEvent(Event); // the second press of the double-click
    if (FGutterPress) return;
    TScriptObj* s = Script();
    const int line = s ? s->LineOfRow(FSelectedRow) : -1;
    // A link is tried first, and a word is selected only when none was followed. After following
    // one, the selection collapses to the caret column and the row selected by then.
    if (OnFollowLink && OnFollowLink(line, FPressX, Event->globalPosition().toPoint())) {
        FSelActive = false;
        FSelStartCol = FSelEndCol = FCaretCol;
        FSelStartRow = FSelEndRow = FSelectedRow;
        viewport()->update();
    } else if (OnSelectWord) {
        OnSelectWord();
    }
}

// ---- keys ----

void TScriptView::keyPressEvent(QKeyEvent* Event) {
    // The callback sees the key first; when it returns true, the list does not move.
    if (OnKeyDown && OnKeyDown(Event)) return;
    const int page = std::max(1, viewport()->height() / RowHeight);
    int row = FSelectedRow;
    switch (Event->key()) {
    case Qt::Key_Up:
        // With no row selected, Up and Down both go to row 0. Steps past either end are caught by
        // the clamp below: row 3 less a page of 10 is -7 and becomes 0.
        row = row < 0 ? 0 : row - 1;
        break;
    case Qt::Key_Down:
        row = row < 0 ? 0 : row + 1;
        break;
    case Qt::Key_PageUp:
        row = (row < 0 ? 0 : row) - page;
        break;
    case Qt::Key_PageDown:
        row = (row < 0 ? 0 : row) + page;
        break;
    case Qt::Key_Home:
        row = 0;
        break;
    case Qt::Key_End:
        row = FRowCount - 1;
        break;
    default:
        QAbstractScrollArea::keyPressEvent(Event);
        return;
    }
    // std::clamp needs a lower bound no greater than the upper one, and an empty list would give 0
    // and -1.
    if (FRowCount == 0) return;
    row = std::clamp(row, 0, FRowCount - 1);
    FCaretOn = true;
    SetSelectedRow(row);
    // SetSelectedRow redraws nothing when the row is unchanged, for example at the top or bottom
    // end, yet the caret has just been switched on.
    DrawMemoLine(row);
    updateDebugButtons();
}

// ---- the input method ----

void TScriptView::inputMethodEvent(QInputMethodEvent* Event) {
    // Only the committed text counts; a sequence still being composed shows nothing.
    if (!Event->commitString().isEmpty() && OnTextInput) OnTextInput(Event->commitString());
    Event->accept();
}

QVariant TScriptView::inputMethodQuery(Qt::InputMethodQuery Query) const {
    switch (Query) {
    case Qt::ImCursorRectangle: { // where a composing window goes: at the caret
        // Without a selected row the first one serves as the place. The result is mapped from
        // viewport to widget coordinates, as the query is answered for the widget.
        const int row = std::max(FSelectedRow, 0);
        return QRect(viewport()->mapTo(this, QPoint(TextLeft + FCaretCol * FColumnWidth,
                                                     (row - TopRow()) * RowHeight)),
                     QSize(1, RowHeight));
    }
    case Qt::ImHints:
        return int(Qt::ImhNoPredictiveText);
    default:
        return QAbstractScrollArea::inputMethodQuery(Query);
    }
}

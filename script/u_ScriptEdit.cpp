/*
 * Turns keys, typed characters and clipboard text into changes of the script's line texts and of
 * the caret and selection in TEditState. Two numberings run through it: caret and selection count
 * shown rows, texts are stored by line, and lineOf leads from one to the other. A changed text
 * goes through reformat, which also renews the line's entry in the shared LabelList. A change in
 * the number of lines goes through InsertScriptLine or DeleteScriptLine, and the caller runs
 * BuildVisibleRows once its inserts or deletes are done.
 */
#include "script/u_ScriptEdit.h"

#include "archive/u_UtilText.h"

#include <algorithm>

namespace {

// Line of a row, -1 when the row is outside the rows.
int lineOf(const TScriptObj& S, int Row) { return S.LineOfRow(Row); }

// The range test comes first, so callers may pass the -1 of lineOf or the line after the last one
// and get false.
bool ownLine(const TScriptObj& S, int Line) {
    return Line >= 0 && Line < S.LineCount() && S.FLines[size_t(Line)].IsOwn();
}

// No range check: Line must exist. The reference points into FLines, so it must not be used after
// a line is inserted or deleted.
std::string& textOf(TScriptObj& S, int Line) { return S.FLines[size_t(Line)].Text; }
const std::string& textOf(const TScriptObj& S, int Line) { return S.FLines[size_t(Line)].Text; }

// The first N characters (all when shorter) and the characters from N on (none when shorter).
std::string_view headOf(std::string_view T, int N) { return T.substr(0, size_t(std::max(N, 0))); }
std::string_view tailOf(std::string_view T, int N) {
    // substr throws when its start lies past the end, and a caret column may lie there, so that
    // case gives an empty view first.
    return size_t(std::max(N, 0)) >= T.size() ? std::string_view() : T.substr(size_t(N));
}

void padTo(std::string& T, int N) {
    if (N > 0 && T.size() < size_t(N)) T.resize(size_t(N), ' ');
}

// Nothing but blanks and control characters (what trimming removes).
bool blank(std::string_view T) {
    // Without the cast, a signed char would make the bytes 128 to 255 negative and so blank. Empty
    // text counts as blank too, which the word moves rely on before they read a first or last
    // character.
    return std::all_of(T.begin(), T.end(), [](char c) { return uint8_t(c) <= ' '; });
}

// The label list keeps one entry for each label line of the shown script: formatting a
// line again records its label anew, so the entry it had goes first (or every key typed on
// a label line would add one more).
void reformat(TScriptObj& S, int Line) {
    std::erase_if(LabelList, [Line](const TLabelEntry& L) { return L.Line == Line; });
    S.FormatLine(Line, true);
}

// The label list's lines follow a line inserted (Deleted false) or deleted at Index.
void shiftLabels(int Index, bool Deleted) {
    // Removing the deleted line's own entry first keeps it from sliding onto the line above. With
    // Index 4, a delete drops entry 4 and turns 5 into 4; an insert turns 4 into 5 and leaves 4
    // free for the new line.
    if (Deleted)
        std::erase_if(LabelList, [Index](const TLabelEntry& L) { return L.Line == Index; });
    for (TLabelEntry& l : LabelList)
        if (l.Line >= Index) l.Line += Deleted ? -1 : 1;
}

// A selection put in order: (C1, R1) before (C2, R2). Each end is first brought onto the
// rows and its column onto its row's line, and only then are the ends ordered: an end past
// the last row (or before the first) that lands on the other end's row must not come out
// behind it, or a deletion would keep the text between twice. Needs at least one row.
struct TSpan {
    int C1, R1, C2, R2;
};
TSpan normalised(const TScriptObj& S, const TEditState& E) {
    const int last = RowCount(S) - 1;
    auto clampEnd = [&](int& Col, int& Row) {
        Row = std::clamp(Row, 0, last);
        Col = std::clamp(Col, 0, int(textOf(S, lineOf(S, Row)).size()));
    };
    TSpan s{E.SelStartCol, E.SelStartRow, E.SelEndCol, E.SelEndRow};
    clampEnd(s.C1, s.R1);
    clampEnd(s.C2, s.R2);
    // With five rows and a last row of 5 characters, a start at column 7 of row 9 and an end at
    // column 2 of row 4 are by now (5, 4) and (2, 4); the swap makes that columns 2 to 5 of row 4.
    if (s.R1 > s.R2 || (s.R1 == s.R2 && s.C1 > s.C2)) {
        std::swap(s.C1, s.C2);
        std::swap(s.R1, s.R2);
    }
    return s;
}

bool hasCaretRow(const TScriptObj& S, const TEditState& E) {
    return E.CaretRow >= 0 && E.CaretRow < RowCount(S);
}

// ---- keys of step 2 ----

void enterKey(TScriptObj& S, TEditState& E, TKeyResult& R) {
    const int line = lineOf(S, E.CaretRow);
    std::string& t = textOf(S, line);
    // Copied, since tailOf only gives a view into t and t is cut next. "abcd" with the caret at 2
    // becomes "ab" and a new line "cd"; with the caret at 9 the new line is empty.
    std::string rest(tailOf(t, E.CaretCol));
    t.resize(std::min(t.size(), size_t(E.CaretCol)));
    reformat(S, line);
    InsertScriptLine(S, line + 1, std::move(rest));
    S.BuildVisibleRows();
    R.RowsChanged = true;
    E.CaretRow = std::min(E.CaretRow + 1, RowCount(S) - 1);
    R.DebugButtons = true;
    E.CaretOn = false;
    E.CaretCol = 0;
}

void backspaceKey(TScriptObj& S, TEditState& E, TKeyResult& R) {
    const int line = lineOf(S, E.CaretRow);
    if (E.CaretCol > 0) {
        std::string& t = textOf(S, line);
        if (size_t(E.CaretCol - 1) < t.size()) t.erase(size_t(E.CaretCol - 1), 1);
        --E.CaretCol;
        reformat(S, line);
        return;
    }
    if (E.CaretRow <= 0) return;
    const int above = lineOf(S, E.CaretRow - 1);
    if (!ownLine(S, above)) return;
    // The join point has to be read before the texts are joined: "ab" and "cd" give "abcd" with
    // the caret at 2.
    E.CaretCol = int(textOf(S, above).size());
    textOf(S, above) += textOf(S, line);
    DeleteScriptLine(S, line);
    S.BuildVisibleRows();
    R.RowsChanged = true;
    --E.CaretRow;
    R.DebugButtons = true;
    // above is used again after line is gone, which needs it to be the smaller of the two numbers.
    reformat(S, above);
}

// Ctrl+Backspace: the word left of the caret (positions 1-based, as S1 reads them).
void wordBackspace(TScriptObj& S, TEditState& E) {
    const int c = E.CaretCol;
    if (c == 0) return;
    const int line = lineOf(S, E.CaretRow);
    std::string& s = textOf(S, line);
    const int len = int(s.size());
    auto S1 = [&](int i) { return s[size_t(i - 1)]; };
    int p = c > len ? len : c;
    const int o = p;
    if (blank(s)) {
        p = 0;
    } else if (p >= 1 && IsWordChar(S1(p))) {
        // Starting on a word character, p stops on the character before the word, which is cut as
        // well: "foo bar" with the caret at 7 runs p from 7 to 4, keeps the first 3 characters and
        // leaves "foo" with the caret at 3.
        --p;
        while (p > 1 && IsWordChar(S1(p))) --p;
    } else if (p >= 1) {
        // Starting between words, the gap is skipped and then the word before it, and p stops on
        // that word's first character: "a foo bar" with the caret at 6 gives p = 3 and leaves "a
        // bar".
        --p;
        while (p > 1 && !IsWordChar(S1(p - 1))) --p;
        while (p > 1 && IsWordChar(S1(p - 1))) --p;
    }
    if (p == o) return;
    s = std::string(headOf(s, p - 1)) + std::string(tailOf(s, o));
    E.CaretCol = p < 2 ? 0 : p - 1;
    reformat(S, line);
}

void deleteKey(TScriptObj& S, TEditState& E, TKeyResult& R) {
    const int line = lineOf(S, E.CaretRow);
    std::string& t = textOf(S, line);
    if (size_t(E.CaretCol) < t.size()) {
        t.erase(size_t(E.CaretCol), 1);
        reformat(S, line);
        return;
    }
    if (E.CaretRow >= RowCount(S) - 1 || !ownLine(S, line + 1)) return;
    // A caret past the end keeps its column as the join point: "ab" with the caret at 4 and "cd"
    // below give "ab  cd".
    padTo(t, E.CaretCol);
    t += textOf(S, line + 1);
    DeleteScriptLine(S, line + 1);
    S.BuildVisibleRows();
    R.RowsChanged = true;
    R.DebugButtons = true;
    reformat(S, line);
}

void wordRight(TScriptObj& S, TEditState& E, TKeyResult& R) {
    for (;;) {
        const std::string& s = textOf(S, lineOf(S, E.CaretRow));
        const int len = int(s.size());
        auto S1 = [&](int i) { return s[size_t(i - 1)]; };
        // p is the caret's 1-based position. In "ab cd" with the caret at 0, p passes the word to
        // 3 and the blank to 4, and the caret lands at column 3.
        int p = E.CaretCol + 1;
        if (p < len) {
            if (S1(p) != ' ') {
                while (p <= len && IsIdentChar(S1(p))) ++p;
            }
            while (p <= len && !IsIdentChar(S1(p))) ++p;
            if (p <= len) {
                E.CaretCol = p - 1;
                return;
            }
        }
        // On to the next row.
        if (E.CaretRow >= RowCount(S) - 1) {
            ++E.CaretCol;
            return;
        }
        R.Repaint = true; // the caret leaves the old row
        ++E.CaretRow;
        R.DebugButtons = true;
        const std::string& n = textOf(S, lineOf(S, E.CaretRow));
        E.CaretCol = 0;
        // blank covers the empty row, so n[0] exists. A row that starts with another character
        // gets a further pass from column 0 to find its first word.
        if (blank(n) || IsIdentChar(n[0])) return;
    }
}

// Word left from column C of S: the start of the word before it (0 at the line start).
int wordLeftIn(const std::string& s, int c) {
    auto S1 = [&](int i) { return s[size_t(i - 1)]; };
    // p ends as the number of characters before the word, which is also its 0-based column: "ab
    // cd" gives 4 from column 6 and 0 from column 4.
    int p = c;
    while (p > 0 && !IsIdentChar(S1(p))) --p;
    while (p > 0 && IsIdentChar(S1(p))) --p;
    return p;
}

void wordLeft(TScriptObj& S, TEditState& E, TKeyResult& R) {
    const std::string& s = textOf(S, lineOf(S, E.CaretRow));
    int c = std::min(E.CaretCol, int(s.size()));
    if (c > 0) {
        E.CaretCol = wordLeftIn(s, c);
        return;
    }
    if (E.CaretRow <= 0) {
        E.CaretCol = 0;
        return;
    }
    R.Repaint = true;
    --E.CaretRow;
    R.DebugButtons = true;
    const std::string& n = textOf(S, lineOf(S, E.CaretRow));
    if (blank(n))
        E.CaretCol = 0;
    else if (IsIdentChar(n.back()))
        E.CaretCol = int(n.size());
    else
        E.CaretCol = wordLeftIn(n, int(n.size()));
}

// Shift held: the anchor before a move, the end after it.
void anchorHere(TEditState& E) {
    E.SelStartCol = E.CaretCol;
    E.SelStartRow = E.CaretRow;
}
void endHere(TEditState& E, TKeyResult& R) {
    E.SelEndCol = E.CaretCol;
    E.SelEndRow = E.CaretRow;
    if (E.SelEndCol != E.SelStartCol || E.SelEndRow != E.SelStartRow) {
        E.SelActive = true;
        R.Repaint = true;
    }
}

// The list's own move of the selected row (Up and Down).
void listMove(TScriptObj& S, TEditState& E, int Delta, TKeyResult& R) {
    const int rows = RowCount(S);
    if (rows == 0) return;
    // Without a caret row, either direction picks row 0; otherwise the move stops at the first and
    // last row.
    const int row = E.CaretRow < 0 ? 0 : std::clamp(E.CaretRow + Delta, 0, rows - 1);
    if (row != E.CaretRow) R.Repaint = true;
    E.CaretRow = row;
    R.DebugButtons = true;
}

void dropSelection(TEditState& E, TKeyResult& R) {
    E.SelActive = false;
    E.WordSelected = false;
    R.Repaint = true;
}

} // namespace

// ---- line operations ----

void InsertScriptLine(TScriptObj& S, int Index, std::string Text) {
    // The old entries have to move away from Index before reformat runs, because reformat erases
    // the label entry at Index: a label of the line pushed down would be lost. Index may equal the
    // line count, which appends.
    S.ShiftLineRefs(Index, false);
    shiftLabels(Index, false);
    S.FLines.insert(S.FLines.begin() + Index, TScriptLine(std::move(Text)));
    reformat(S, Index);
}

void DeleteScriptLine(TScriptObj& S, int Index) {
    S.FLines[size_t(Index)].Obj.reset();
    S.ShiftLineRefs(Index, true);
    shiftLabels(Index, true);
    S.FLines.erase(S.FLines.begin() + Index);
}

// ---- keys ----

TKeyResult EditKeyDown(TScriptObj& S, TEditState& E, TEditKey Key, bool Shift, bool Ctrl) {
    TKeyResult R;
    const bool caretRow = hasCaretRow(S, E);
    // Both flags still hold in step 2: the step 1 cases that delete text or move the caret return
    // on their own.
    const bool editable = caretRow && ownLine(S, lineOf(S, E.CaretRow));
    auto done = [&] {
        R.Handled = true;
        R.CaretRepaint = true;
        E.CaretOn = true;
        return R;
    };

    // Step 1: keys that act on a selection.
    if (E.SelActive) {
        switch (Key) {
        case ekBackspace:
        case ekDelete:
            R.RowsChanged = DeleteSelection(S, E);
            R.DebugButtons = R.Repaint = true;
            return done();
        case ekEnter:
            R.DebugButtons = R.Repaint = true;
            R.RowsChanged = DeleteSelection(S, E);
            // The deletion may have changed the rows and can leave the caret on an inherited line,
            // so both tests are made again; there Enter only deletes the selection.
            if (hasCaretRow(S, E) && ownLine(S, lineOf(S, E.CaretRow))) enterKey(S, E, R);
            return done();
        case ekLeft:
        case ekRight:
            if (Shift) {
                // The anchor stays and only the end moves. The column stops at 0 on the left but
                // has no limit on the right; normalised cuts it to the line when the selection is
                // used.
                E.CaretCol = Key == ekLeft ? std::max(E.CaretCol - 1, 0) : E.CaretCol + 1;
                E.SelEndCol = E.CaretCol;
                return done();
            }
            // The break leads on to step 2, so the same key press also moves the caret.
            dropSelection(E, R);
            break;
        case ekUp:
        case ekDown:
            if (Shift) {
                if (Key == ekUp && E.CaretRow > 0) --E.CaretRow;
                if (Key == ekDown && E.CaretRow < RowCount(S) - 1) ++E.CaretRow;
                R.DebugButtons = true;
                E.SelEndRow = E.CaretRow;
                R.Repaint = true;
                R.Handled = true;
                return R;
            }
            dropSelection(E, R);
            break;
        case ekHome:
        case ekEnd: // a plain caret move ends the selection, as the arrows' do
            if (!Shift) dropSelection(E, R);
            break;
        default: break;
        }
    }

    // Step 2.
    switch (Key) {
    case ekEnter:
        if (editable) enterKey(S, E, R);
        return done();
    case ekBackspace:
        if (editable) {
            if (Ctrl)
                wordBackspace(S, E);
            else
                backspaceKey(S, E, R);
        }
        return done();
    case ekDelete:
        if (editable) deleteKey(S, E, R);
        return done();
    case ekHome:
    case ekEnd:
        if (Key == ekEnd && !caretRow) return done();
        if (Shift) anchorHere(E);
        if (Ctrl && RowCount(S) > 0) {
            const int row = Key == ekHome ? 0 : RowCount(S) - 1;
            if (row != E.CaretRow) R.Repaint = true;
            E.CaretRow = row;
        }
        R.DebugButtons = true;
        E.CaretCol = Key == ekHome ? 0 : int(textOf(S, lineOf(S, E.CaretRow)).size());
        if (Shift) endHere(E, R);
        return done();
    case ekLeft:
    case ekRight:
        if (Ctrl && !caretRow) return done();
        if (Shift) anchorHere(E);
        if (Ctrl && Key == ekLeft)
            wordLeft(S, E, R);
        else if (Ctrl)
            wordRight(S, E, R);
        else if (Key == ekLeft && E.CaretCol > 0)
            --E.CaretCol;
        else if (Key == ekRight)
            ++E.CaretCol;
        if (Shift) endHere(E, R);
        return done();
    case ekUp:
    case ekDown: {
        const int delta = Key == ekUp ? -1 : 1;
        const bool can = Key == ekUp ? E.CaretRow > 0 : E.CaretRow < RowCount(S) - 1;
        // From a caret row of -1, Down passes the can test, so the last condition keeps -1 from
        // becoming the anchor. From row 3, Down sets the anchor on row 3 and the end on row 4,
        // where listMove then puts the caret.
        if (Shift && can && E.CaretRow >= 0) {
            E.SelActive = true;
            anchorHere(E);
            E.SelEndCol = E.CaretCol;
            E.SelEndRow = E.CaretRow + delta;
            R.Repaint = true;
        }
        listMove(S, E, delta, R);
        return done();
    }
    case ekA:
        if (!Ctrl) return R;
        if (caretRow) {
            E.SelActive = true;
            E.SelStartCol = 0;
            E.SelStartRow = 0;
            E.SelEndRow = RowCount(S) - 1;
            E.CaretRow = E.SelEndRow;
            R.DebugButtons = true;
            E.CaretCol = int(textOf(S, lineOf(S, E.CaretRow)).size());
            E.SelEndCol = E.CaretCol;
            R.Repaint = true;
        }
        return done();
    case ekC:
    case ekX:
    case ekV:
        if (!Ctrl) return R;
        R.Command = Key == ekC ? ecCopy : Key == ekX ? ecCut : ecPaste;
        return done();
    case ekF:
        if (!Ctrl) return R;
        R.Command = ecFindText;
        R.Handled = true;
        return R;
    case ekF3:
        R.Command = ecFindNext;
        R.Handled = true;
        return R;
    case ekF2:
        if (Ctrl && S.FCurLine != -1) R.Command = ecResetExecution;
        return done();
    case ekF4:
        if (caretRow) R.Command = ecRunToCursor;
        return done();
    case ekF5: R.Command = ecToggleBreakPoint; return done();
    case ekF6:
        SetCursorHere(S, E);
        R.DebugButtons = R.Repaint = true;
        return done();
    case ekF8: R.Command = ecExecuteLine; return done();
    case ekF9: R.Command = ecRun; return done();
    default: return R;
    }
}

bool EditKeyPress(TScriptObj& S, TEditState& E, uint8_t Ch, TKeyResult& Result) {
    if (Ch < 32 || Ch == 127) return false;
    if (E.SelActive) {
        Result.RowsChanged |= DeleteSelection(S, E);
        Result.DebugButtons = Result.Repaint = true;
    }
    if (hasCaretRow(S, E)) {
        const int line = lineOf(S, E.CaretRow);
        if (ownLine(S, line)) {
            std::string& t = textOf(S, line);
            // Inserting past the end of a string is undefined, so the gap is filled first: "ab"
            // with the caret at 4 and a typed x give "ab  x".
            padTo(t, E.CaretCol);
            t.insert(t.begin() + E.CaretCol, char(Ch));
            reformat(S, line);
            ++E.CaretCol;
            E.CaretOn = true;
            Result.CaretRepaint = true;
        }
    }
    return true;
}

// ---- selections and the clipboard text ----

std::string CopyToClipboard(const TScriptObj& S, const TEditState& E) {
    if (!E.SelActive || RowCount(S) == 0) return {};
    const TSpan s = normalised(S, E);
    std::string r;
    for (int row = s.R1; row <= s.R2; ++row) {
        const std::string_view t = textOf(S, lineOf(S, row));
        if (s.R1 == s.R2)
            r.append(headOf(tailOf(t, s.C1), s.C2 - s.C1));
        else if (row == s.R1)
            r.append(tailOf(t, s.C1));
        else if (row < s.R2)
            r.append(t);
        else
            r.append(headOf(t, s.C2));
        if (row < s.R2) r += '\n';
    }
    return r;
}

std::string CopySelection(const TScriptObj& S, const TEditState& E) {
    return CopyToClipboard(S, E);
}

std::string CutSelection(TScriptObj& S, TEditState& E) {
    std::string text = CopyToClipboard(S, E);
    // DeleteSelection works on the stored ends without looking at SelActive, so the test has to be
    // made here.
    if (E.SelActive) DeleteSelection(S, E);
    return text;
}

bool DeleteSelection(TScriptObj& S, TEditState& E) {
    E.SelActive = false;
    E.CaretOn = true;
    const int rows = RowCount(S);
    if (rows == 0) return false;
    const TSpan s = normalised(S, E);
    const int l1 = lineOf(S, s.R1), l2 = lineOf(S, s.R2);
    // Collected before anything is deleted, as deleting renumbers the lines. Lines without a row
    // are not in the list and stay.
    std::vector<int> between; // the lines of the rows r1 + 1 ... r2
    for (int row = s.R1 + 1; row <= s.R2; ++row) between.push_back(lineOf(S, row));
    const bool own1 = ownLine(S, l1), own2 = ownLine(S, l2);
    const std::string head = own1 ? std::string(headOf(textOf(S, l1), s.C1)) : std::string();
    const std::string tail = own2 ? std::string(tailOf(textOf(S, l2), s.C2)) : std::string();
    int kept = -1;
    if (own1) {
        // The first line takes both remains: "abc", "def" and "ghi" from column 1 to column 2
        // leave "ai", and the own lines after it go. An inherited last line adds nothing, as its
        // tail is empty.
        textOf(S, l1) = head + tail;
        reformat(S, l1);
    } else if (own2 && s.R2 > s.R1) {
        // With an inherited first line the remains stay in the last line, and kept spares it from
        // the loop below.
        textOf(S, l2) = tail;
        reformat(S, l2);
        kept = l2;
    }
    int deleted = 0;
    for (auto it = between.rbegin(); it != between.rend(); ++it)
        if (*it != kept && ownLine(S, *it)) {
            DeleteScriptLine(S, *it);
            ++deleted;
        }
    if (deleted) S.BuildVisibleRows();
    E.CaretCol = s.C1;
    E.CaretRow = std::min(s.R1, RowCount(S) - 1);
    return deleted > 0;
}

bool PasteText(TScriptObj& S, TEditState& E, std::string_view Text) {
    if (!hasCaretRow(S, E)) return false;
    bool changed = false;
    if (E.SelActive) {
        // Checked before the deletion, so a refused paste leaves both the selection and the lines
        // untouched.
        if (!ownLine(S, lineOf(S, normalised(S, E).R1))) return false;
        changed = DeleteSelection(S, E);
    }
    // The pieces between line ends (LF, CR LF or CR); a line end at the end gives an empty
    // last piece.
    std::vector<std::string> pieces;
    if (!Text.empty()) {
        pieces.emplace_back();
        for (size_t i = 0; i < Text.size(); ++i) {
            const char c = Text[i];
            if (c == '\r' || c == '\n') {
                // CR LF counts as one line end: "a", CR LF, "b", LF gives the pieces "a", "b" and
                // an empty one.
                if (c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
                pieces.emplace_back();
            } else {
                pieces.back() += c;
            }
        }
    }
    if (pieces.empty()) return changed;
    const int n = lineOf(S, E.CaretRow);
    if (!ownLine(S, n)) return changed;
    std::string t = textOf(S, n);
    padTo(t, E.CaretCol);
    const std::string head = t.substr(0, size_t(E.CaretCol));
    const std::string tail = t.substr(size_t(E.CaretCol));
    if (pieces.size() == 1) {
        textOf(S, n) = head + pieces[0] + tail;
        E.CaretCol = int(head.size() + pieces[0].size());
        reformat(S, n);
        return changed;
    }
    // "abcd" with the caret at 2 and the pieces "X", "Y", "Z" becomes "abX", "Y" and "Zcd"; the
    // caret ends two rows down at column 1, before the old tail.
    textOf(S, n) = head + pieces[0];
    reformat(S, n);
    const int more = int(pieces.size()) - 1;
    for (int k = 1; k <= more; ++k) {
        std::string& p = pieces[size_t(k)];
        if (k == more) {
            E.CaretCol = int(p.size());
            p += tail;
        }
        InsertScriptLine(S, n + k, std::move(p));
    }
    S.BuildVisibleRows();
    E.CaretRow += more;
    return true;
}

bool PasteAtCursor(TScriptObj& S, TEditState& E, std::string_view Text) {
    // Stricter than PasteText with a selection, as the caret's line has to be own as well as the
    // first selected one.
    if (!hasCaretRow(S, E) || !ownLine(S, lineOf(S, E.CaretRow))) return false;
    return PasteText(S, E, Text);
}

void SetCursorHere(TScriptObj& S, const TEditState& E) {
    if (hasCaretRow(S, E)) S.SetCursorAtRow(E.CaretRow);
}

// ---- saving ----

std::string OwnLinesText(const TScriptObj& S) {
    std::vector<std::string> own;
    S.GetOwnLines(own);
    std::string r;
    // The last line gets its line end too, and no own lines give an empty text.
    for (const std::string& l : own) {
        r += l;
        r += "\r\n";
    }
    return r;
}

// The script editor on the script object's lines: keys and typed characters (lines, caret,
// selection and current line out), the clipboard text, and the line references.
#include "tests/script/EditScript.h"
#include "tests/support/AllocationWatch.h"
#include "tests/support/ScriptFixture.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// A default `TSel` means no selection. The columns and rows are those of the shown rows, not line
// indexes, and the end may lie before the start, as in a selection made with Shift+Left.
struct TSel {
    bool Active = false;
    int StartCol = 0, StartRow = 0, EndCol = 0, EndRow = 0;
};

struct TEditCase {
    const char* Name;
    std::vector<std::string> Lines;
    int ShowMode; // 1 inherited lines shown, 2 hidden
    int Row, Col;
    TSel Sel;
    int CurLine;
    // Keys: "Enter", "Back", "Del", "Home", "End", "Left", "Right", "Up", "Down", "A", "F6"
    // with "S-", "C-" or "CS-" for Shift and Ctrl; "'text'" types the text.
    const char* Keys;
    std::vector<std::string> OutLines;
    int OutRow, OutCol;
    TSel OutSel;
    int OutCurLine;
};

// An unknown name is reported as a test failure without stopping the run. `ekOther` then goes to
// the editor in its place.
TEditKey keyOf(const std::string& K) {
    static const std::pair<const char*, TEditKey> names[] = {
        {"Enter", ekEnter}, {"Back", ekBackspace}, {"Del", ekDelete}, {"Home", ekHome},
        {"End", ekEnd},     {"Left", ekLeft},      {"Right", ekRight}, {"Up", ekUp},
        {"Down", ekDown},   {"A", ekA},            {"F6", ekF6},       {"F2", ekF2}};
    for (const auto& [n, k] : names)
        if (K == n) return k;
    ADD_FAILURE() << "unknown key " << K;
    return ekOther;
}

// Keys are replayed strictly from left to right on the same script and edit state, so each token
// starts from the caret and selection the one before it left. The results of the key calls are not
// checked here; tests look at the script and state afterwards.
void press(TScriptObj& S, TEditState& E, const std::string& Keys) {
    std::istringstream in(Keys);
    std::string k;
    while (in >> k) {
        // The stream splits at white space, so quoted text cannot contain a blank. An underscore
        // stands for one, and `'b_'` types a b and then a blank. A real underscore therefore
        // cannot be typed this way.
        if (k.front() == '\'') {
            TKeyResult r;
            // The bounds leave out the two quotes: for `'b_'`, four characters long, i runs over 1
            // and 2.
            for (size_t i = 1; i + 1 < k.size(); ++i)
                EditKeyPress(S, E, uint8_t(k[i] == '_' ? ' ' : k[i]), r);
            continue;
        }
        bool shift = false, ctrl = false;
        // `rfind` with position 0 matches only at the start of the token, so it works as a prefix
        // test. The prefix is cut off before `keyOf` sees the name: "CS-End" becomes "End" with
        // both flags set.
        if (k.rfind("CS-", 0) == 0) {
            shift = ctrl = true;
            k = k.substr(3);
        } else if (k.rfind("S-", 0) == 0) {
            shift = true;
            k = k.substr(2);
        } else if (k.rfind("C-", 0) == 0) {
            ctrl = true;
            k = k.substr(2);
        }
        EditKeyDown(S, E, keyOf(k), shift, ctrl);
    }
}

// Lines marked with * are inherited. In mode 2 they take no row, yet keep their place among the
// lines: Backspace on "cd" joins it to "ab" across a hidden line, while Delete at the end of "ab"
// leaves everything alone. A caret may stand past the text, and typing then fills the gap: "abcd"
// with the caret at 10 gets six blanks before the x, and the caret ends at 11. When a selection
// ends, only its flag is cleared, so the expected ends keep their old values. A current line of -1
// stays -1 through edits.
const TEditCase kCases[] = {
    {"typing pads to the caret", {"abcd"}, 2, 0, 10, {}, -1, "'x'", {"abcd      x"}, 0, 11, {}, -1},
    {"typing inserts", {"SET a 1"}, 2, 0, 4, {}, -1, "'b_'", {"SET b a 1"}, 0, 6, {}, -1},
    {"character 127 is not typed", {"abcd"}, 2, 0, 1, {true, 1, 0, 3, 0}, -1, "'\x7F'", {"abcd"}, 0, 1,
     {true, 1, 0, 3, 0}, -1},
    {"typing on an inherited row is dropped", {"*inh"}, 1, 0, 1, {}, -1, "'x'", {"*inh"}, 0, 1, {}, -1},
    {"typing replaces a selection", {"abcd"}, 2, 0, 0, {}, -1, "S-Right S-Right 'x'", {"xcd"}, 0, 1,
     {false, 0, 0, 2, 0}, -1},
    {"Enter splits and shifts the current line", {"a", "bcd", "c"}, 2, 1, 1, {}, 2, "Enter",
     {"a", "b", "cd", "c"}, 2, 0, {}, 3},
    {"Enter at column 0 moves the text down", {"SET a 1"}, 2, 0, 0, {}, -1, "Enter", {"", "SET a 1"},
     1, 0, {}, -1},
    {"Enter past the end adds an empty line", {"ab"}, 2, 0, 5, {}, 0, "Enter", {"ab", ""}, 1, 0, {}, 0},
    {"Enter on an inherited row does nothing", {"*x", "y"}, 1, 0, 1, {}, -1, "Enter", {"*x", "y"}, 0,
     1, {}, -1},
    {"Enter deletes a selection first", {"abcdef"}, 2, 0, 3, {true, 1, 0, 3, 0}, -1, "Enter",
     {"a", "def"}, 1, 0, {false, 1, 0, 3, 0}, -1},
    {"Backspace removes the character left", {"abc"}, 2, 0, 2, {}, -1, "Back", {"ac"}, 0, 1, {}, -1},
    {"Backspace past the end only moves", {"abc"}, 2, 0, 6, {}, -1, "Back", {"abc"}, 0, 5, {}, -1},
    {"Backspace at column 0 of the first row", {"abc"}, 2, 0, 0, {}, -1, "Back", {"abc"}, 0, 0, {}, -1},
    {"Backspace below an inherited row", {"*inh", "own"}, 1, 1, 0, {}, -1, "Back", {"*inh", "own"},
     1, 0, {}, -1},
    {"Backspace joins and shifts", {"ab", "cd", "!SET x 1"}, 2, 1, 0, {}, 2, "Back",
     {"abcd", "!SET x 1"}, 0, 2, {}, 1},
    {"Backspace joins over hidden inherited lines", {"ab", "*inh", "cd"}, 2, 1, 0, {}, -1, "Back",
     {"abcd", "*inh"}, 0, 2, {}, -1},
    {"Ctrl+Backspace: word and the blank before it", {"SET abc"}, 2, 0, 7, {}, -1, "C-Back",
     {"SET"}, 0, 3, {}, -1},
    {"Ctrl+Backspace: blanks and the word before them", {"SET abc "}, 2, 0, 8, {}, -1, "C-Back",
     {"SET "}, 0, 4, {}, -1},
    {"Ctrl+Backspace at the line start word", {"abc"}, 2, 0, 3, {}, -1, "C-Back", {""}, 0, 0, {}, -1},
    {"Delete removes the character at the caret", {"abc"}, 2, 0, 1, {}, -1, "Del", {"ac"}, 0, 1, {}, -1},
    {"Delete past the end pads and joins", {"ab", "cd"}, 2, 0, 4, {}, 1, "Del", {"ab  cd"}, 0, 4, {}, 0},
    {"Delete at the end of the last row", {"ab"}, 2, 0, 2, {}, -1, "Del", {"ab"}, 0, 2, {}, -1},
    {"Delete before a hidden inherited line", {"ab", "*x", "cd"}, 2, 0, 2, {}, -1, "Del",
     {"ab", "*x", "cd"}, 0, 2, {}, -1},
    {"Ctrl+Left inside the first word", {"SET a"}, 2, 0, 2, {}, -1, "C-Left", {"SET a"}, 0, 0, {}, -1},
    {"Ctrl+Left at column 0 goes up", {"SET \xA7" "a 1", "x"}, 2, 1, 0, {}, -1, "C-Left",
     {"SET \xA7" "a 1", "x"}, 0, 8, {}, -1},
    {"Ctrl+Left to the word start", {"SET abc 1"}, 2, 0, 8, {}, -1, "C-Left", {"SET abc 1"}, 0, 4, {}, -1},
    {"Ctrl+Right to the next word", {"SET a 1"}, 2, 0, 0, {}, -1, "C-Right", {"SET a 1"}, 0, 4, {}, -1},
    {"Ctrl+Right from a blank", {"a   bc"}, 2, 0, 1, {}, -1, "C-Right", {"a   bc"}, 0, 4, {}, -1},
    {"Ctrl+Right at the last row's end", {"abc"}, 2, 0, 3, {}, -1, "C-Right", {"abc"}, 0, 4, {}, -1},
    {"Ctrl+Right on to the next row", {"abc", "  (x"}, 2, 0, 3, {}, -1, "C-Right", {"abc", "  (x"},
     1, 3, {}, -1},
    {"Home and End", {"abcd"}, 2, 0, 2, {}, -1, "Home", {"abcd"}, 0, 0, {}, -1},
    {"Shift+End selects to the end", {"abcd"}, 2, 0, 1, {}, -1, "S-End", {"abcd"}, 0, 4,
     {true, 1, 0, 4, 0}, -1},
    {"Ctrl+End goes to the last row", {"a", "bcd"}, 2, 0, 0, {}, -1, "C-End", {"a", "bcd"}, 1, 3, {}, -1},
    {"Home ends a selection", {"abcd"}, 2, 0, 3, {true, 1, 0, 3, 0}, -1, "Home 'x'", {"xabcd"}, 0, 1,
     {false, 1, 0, 3, 0}, -1},
    {"Shift+Left extends a selection", {"abcd"}, 2, 0, 3, {}, -1, "S-Left S-Left", {"abcd"}, 0, 1,
     {true, 3, 0, 1, 0}, -1},
    {"Left drops a selection", {"abcd"}, 2, 0, 3, {true, 1, 0, 3, 0}, -1, "Left", {"abcd"}, 0, 2,
     {false, 1, 0, 3, 0}, -1},
    {"Up moves the row", {"a", "b"}, 2, 1, 2, {}, -1, "Up Up", {"a", "b"}, 0, 2, {}, -1},
    {"Shift+Down then Backspace", {"abc", "def", "ghi"}, 2, 0, 1, {}, -1, "S-Down Back",
     {"aef", "ghi"}, 0, 1, {false, 1, 0, 1, 1}, -1},
    {"Shift+Up with a selection moves its end", {"a", "b", "c"}, 2, 2, 0, {true, 0, 2, 1, 2}, -1,
     "S-Up", {"a", "b", "c"}, 1, 0, {true, 0, 2, 1, 1}, -1},
    {"a selection over inherited rows keeps them", {"abc", "*inh", "def"}, 1, 2, 2,
     {true, 1, 0, 2, 2}, -1, "Del", {"af", "*inh"}, 0, 1, {false, 1, 0, 2, 2}, -1},
    {"a selection from an inherited row", {"*inh", "def"}, 1, 1, 1, {true, 2, 0, 1, 1}, -1, "Back",
     {"*inh", "ef"}, 0, 2, {false, 2, 0, 1, 1}, -1},
    // An end beyond the rows is brought onto them before the ends are ordered: typing over
    // the selection never writes the line's text twice.
    {"a selection ending below the last row", {"ABCDEFGHIJ"}, 2, 0, 10, {true, 10, 0, 0, 5}, -1,
     "'x'", {"x"}, 0, 1, {false, 10, 0, 0, 5}, -1},
    {"a selection ending above the first row", {"ABCDEFGHIJ"}, 2, 0, 3, {true, 3, 0, 7, -1}, -1,
     "Del", {"ABCHIJ"}, 0, 3, {false, 3, 0, 7, -1}, -1},
    {"deleting lines shifts the current line", {"ab", "cd", "ef", "gh"}, 2, 2, 1, {true, 1, 0, 1, 2},
     3, "Del", {"af", "gh"}, 0, 1, {false, 1, 0, 1, 2}, 1},
    {"Ctrl+A selects all", {"ab", "cd"}, 2, 0, 0, {}, -1, "C-A", {"ab", "cd"}, 1, 2, {true, 0, 0, 2, 1}, -1},
    {"F6 sets the current line of the row", {"a0", "*i1", "*i2", "a3", "*i4", "a5", "*i6", "SET x 1"},
     2, 3, 0, {}, -1, "F6", {"a0", "*i1", "*i2", "a3", "*i4", "a5", "*i6", "SET x 1"}, 3, 0, {}, 7},
    {"F6 on a comment line", {"// note"}, 2, 0, 0, {}, -1, "F6", {"// note"}, 0, 0, {}, -1},
};

class EditKeys : public ::testing::TestWithParam<TEditCase> {};

// Each case builds its own script and edit state, so cases do not depend on the order they run in.
TEST_P(EditKeys, LinesCaretSelectionAndCurrentLine) {
    const TEditCase& c = GetParam();
    TScriptObj s;
    SetLines(s, c.Lines, c.ShowMode);
    s.FCurLine = c.CurLine;
    TEditState e;
    e.CaretRow = c.Row;
    e.CaretCol = c.Col;
    e.SelActive = c.Sel.Active;
    e.SelStartCol = c.Sel.StartCol;
    e.SelStartRow = c.Sel.StartRow;
    e.SelEndCol = c.Sel.EndCol;
    e.SelEndRow = c.Sel.EndRow;
    // Without a selection both ends are put on the caret instead of at 0,0. Cases that extend with
    // Shift expect the selection to start at the old caret: from column 3, two Shift+Left give
    // start 3 and end 1.
    if (!c.Sel.Active) {
        e.SelStartCol = e.SelEndCol = c.Col;
        e.SelStartRow = e.SelEndRow = c.Row;
    }
    press(s, e, c.Keys);
    EXPECT_EQ(MarkedLines(s), c.OutLines);
    EXPECT_EQ(e.CaretRow, c.OutRow);
    EXPECT_EQ(e.CaretCol, c.OutCol);
    EXPECT_EQ(e.SelActive, c.OutSel.Active);
    // The ends matter if a selection was active before or after the keys. A case with neither can
    // leave `OutSel` empty, although the caret, and with it the ends set above, is seldom at 0,0.
    if (c.OutSel.Active || c.Sel.Active) {
        EXPECT_EQ(e.SelStartCol, c.OutSel.StartCol);
        EXPECT_EQ(e.SelStartRow, c.OutSel.StartRow);
        EXPECT_EQ(e.SelEndCol, c.OutSel.EndCol);
        EXPECT_EQ(e.SelEndRow, c.OutSel.EndRow);
    }
    EXPECT_EQ(s.FCurLine, c.OutCurLine);
    // The caret must be showing after the keys even when they changed nothing, as with Enter on an
    // inherited row.
    EXPECT_TRUE(e.CaretOn);
    // The rows follow the lines, and every line is formatted from its text.
    for (int row = 0; row < RowCount(s); ++row) ASSERT_GE(s.LineOfRow(row), 0);
    for (int i = 0; i < s.LineCount(); ++i) {
        const TASL_Ligne* obj = s.LineObject(i);
        // A line may have no display object, which is accepted here; only objects that exist are
        // checked.
        if (!obj) continue;
        for (const TASL_Item& item : obj->Items) {
            if (const TASL_String* t = std::get_if<TASL_String>(&item)) {
                // A string item refers to its line by start and length, so after a deletion an
                // item left from the longer text would reach past the end. The assertion ends the
                // case at the first such item.
                ASSERT_LE(t->Start + t->Length, s.FLines[size_t(i)].Text.size());
            }
        }
    }
}

// The test library accepts only letters, digits and underscores in these names and needs them to
// be unique, so two case names must differ in more than their punctuation.
INSTANTIATE_TEST_SUITE_P(Table, EditKeys, ::testing::ValuesIn(kCases),
                         [](const auto& Info) {
                             std::string n;
                             // The cast to `uint8_t` keeps a negative char away from `isalnum`,
                             // which is undefined for such values.
                             for (const char* p = Info.param.Name; *p; ++p)
                                 n += std::isalnum(uint8_t(*p)) ? *p : '_';
                             return n;
                         });

// ---- the clipboard text ----

TEditState selection(int C1, int R1, int C2, int R2) {
    TEditState e;
    e.SelActive = true;
    e.SelStartCol = C1;
    e.SelStartRow = R1;
    e.SelEndCol = C2;
    e.SelEndRow = R2;
    e.CaretRow = R2;
    e.CaretCol = C2;
    return e;
}

TEST(Clipboard, CopyUsesLfAndNoEndAfterTheLastPart) {
    TScriptObj s;
    // In mode 2 the inherited line has no row, so "cdef" is row 3 here and becomes row 4 once
    // inherited lines are shown further down.
    SetLines(s, {"a", "", "b", "*inh", "cdef"}, 2);
    EXPECT_EQ(CopyToClipboard(s, selection(0, 0, 1, 2)), "a\n\nb");
    EXPECT_EQ(CopyToClipboard(s, selection(3, 3, 1, 3)), "de"); // one row, either order
    EXPECT_EQ(CopyToClipboard(s, selection(0, 2, 0, 3)), "b\n");
    // Row 9 is brought to the last row, 3, with its column 0 kept. The ends are then put in order,
    // which gives columns 0 to 3 of "cdef".
    EXPECT_EQ(CopyToClipboard(s, selection(3, 3, 0, 9)), "cde"); // an end below the rows
    TEditState none;
    EXPECT_EQ(CopyToClipboard(s, none), "");
    s.FShowMode = 1;
    // The rows are built from the show mode, so they have to be rebuilt after the mode is changed
    // directly.
    s.BuildVisibleRows();
    EXPECT_EQ(CopyToClipboard(s, selection(0, 2, 2, 4)), "b\ninh\ncd"); // shown inherited rows
}

// A carriage return followed by a line feed counts as one line end; counted as two, it would leave
// an empty line between "abx" and "ycd". The text right of the caret moves behind the last pasted
// part, and the caret stops between them.
TEST(Clipboard, PasteAcceptsEveryLineEnd) {
    for (const char* text : {"x\r\ny", "x\ny", "x\ry"}) {
        TScriptObj s;
        SetLines(s, {"abcd"}, 2);
        TEditState e;
        e.CaretRow = 0;
        e.CaretCol = 2;
        EXPECT_TRUE(PasteAtCursor(s, e, text));
        EXPECT_EQ(MarkedLines(s), (std::vector<std::string>{"abx", "ycd"})) << text;
        EXPECT_EQ(e.CaretRow, 1);
        EXPECT_EQ(e.CaretCol, 1);
        EXPECT_EQ(RowCount(s), 2);
    }
}

TEST(Clipboard, PasteEdges) {
    TScriptObj s;
    SetLines(s, {"abcd", "end"}, 2);
    s.FCurLine = 1;
    TEditState e;
    e.CaretRow = 0;
    e.CaretCol = 1;
    PasteAtCursor(s, e, "x\n"); // a line end at the end: caret at the start of the tail's line
    EXPECT_EQ(MarkedLines(s), (std::vector<std::string>{"ax", "bcd", "end"}));
    EXPECT_EQ(e.CaretRow, 1);
    EXPECT_EQ(e.CaretCol, 0);
    // The current line was "end" at index 1 and must still be "end" after a line went in above it.
    EXPECT_EQ(s.FCurLine, 2);
    e.CaretCol = 6; // past the end: padded
    PasteAtCursor(s, e, "y");
    // The caret at 6 is three past the end of "bcd", so three blanks come before the y.
    EXPECT_EQ(s.FLines[1].Text, "bcd   y");
    // Nothing to paste: a selection still goes.
    TEditState sel = selection(0, 0, 1, 0);
    PasteAtCursor(s, sel, "");
    EXPECT_EQ(s.FLines[0].Text, "x");
    EXPECT_FALSE(sel.SelActive);
}

// Paste differs from Backspace here: in the key table, Backspace on such a selection removes the
// part on the own line, whereas paste changes nothing and leaves the selection active.
TEST(Clipboard, PasteOverASelectionFromAnInheritedRowDoesNothing) {
    TScriptObj s;
    SetLines(s, {"*inh", "own", "more"}, 1);
    TEditState e = selection(1, 0, 2, 1);
    PasteAtCursor(s, e, "zz");
    EXPECT_EQ(MarkedLines(s), (std::vector<std::string>{"*inh", "own", "more"}));
    EXPECT_TRUE(e.SelActive);
    // On an inherited caret row nothing is pasted either.
    TEditState caret;
    caret.CaretRow = 0;
    EXPECT_FALSE(PasteAtCursor(s, caret, "zz"));
    EXPECT_EQ(MarkedLines(s), (std::vector<std::string>{"*inh", "own", "more"}));
}

TEST(Clipboard, CutThenPasteGivesBackTheLines) {
    // The literal is split after \xA7 because a hex escape takes in every hex digit that follows,
    // and the a would become part of it.
    const std::vector<std::string> lines = {"ON INIT {", "  SET \xA7" "a 1", "", "", "  >>LBL",
                                            "  ACCEPT", "}", "ON MAIN {", "}"};
    // The cuts include ends given in reverse, columns past the text, a cut of a single line end
    // (column 0 of row 2 to column 0 of row 3) and an end far below the last row.
    const TEditState cuts[] = {selection(3, 0, 4, 0), selection(0, 0, 1, 8),
                               selection(2, 1, 3, 4), selection(5, 6, 0, 2),
                               selection(0, 2, 0, 3), selection(0, 0, 1, 8),
                               selection(1, 8, 0, 30)};
    for (const TEditState& cut : cuts) {
        TScriptObj s;
        SetLines(s, lines, 2);
        TEditState e = cut;
        const std::string text = CutSelection(s, e);
        EXPECT_FALSE(e.SelActive);
        // The paste relies on the caret the cut left behind, at the start of the removed text;
        // nothing sets it in between.
        PasteAtCursor(s, e, text);
        EXPECT_EQ(MarkedLines(s), lines) << text;
        EXPECT_EQ(RowCount(s), int(lines.size()));
    }
}

TEST(Clipboard, OwnLinesAreSaved) {
    TScriptObj s;
    SetLines(s, {"ON INIT {", "*inh", "}", ""}, 1);
    // Saved text differs from clipboard text: lines end in CR LF, the last one too, so the empty
    // last line adds a line end of its own. The inherited line is left out even though mode 1
    // shows it.
    EXPECT_EQ(OwnLinesText(s), "ON INIT {\r\n}\r\n\r\n");
}

// Editing one line over and over costs a few copies of its display model, not one per
// edit: the items a line leaves when it is formatted again are given back or reused. A
// line's model is at most two items a byte, with the formatter's list of tokens (one a
// byte, grown by doubling) and the line's own text beside it.
TEST(EditMemory, ManyEditsOfOneLineStayWithinAFewCopiesOfIt) {
    const struct {
        const char* Name;
        size_t Bytes;
        int Edits;
    } cases[] = {
        {"short line", 18, 1000}, {"ordinary line", 60, 1000}, {"long line", 64 * 1024, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Whole pieces of nine characters are added until the size is reached, so the line can be
        // a little longer than asked: 60 becomes 63.
        std::string line;
        while (line.size() < c.Bytes) line += "SET $a 1 ";
        TScriptObj s;
        SetLines(s, {"ON MAIN {", line, "}"}, 2);
        TEditState e;
        e.CaretRow = 1;
        const size_t copy = 2 * line.size() * sizeof(TASL_Item) +
                            2 * line.size() * sizeof(std::string_view) + 2 * line.size();
        // The watch starts after the script is set up, so the first formatting of the lines comes
        // before it.
        TAllocationWatch watch;
        for (int i = 0; i < c.Edits; ++i) {
            // Typing moves the caret to 5 and Backspace takes it back, removing the x. The text is
            // the same after each pass, so growing memory cannot be explained by a growing line.
            e.CaretCol = 4;
            TKeyResult r;
            EditKeyPress(s, e, 'x', r);
            EditKeyDown(s, e, ekBackspace, false, false);
        }
        EXPECT_EQ(s.FLines[1].Text, line);
        // The fixed 64 KiB does not depend on the line's length, which gives the short lines room
        // for small allocations that the copies do not count.
        EXPECT_LE(watch.Peak(), 3 * copy + 64 * 1024) << "one copy: " << copy;
    }
}

// The label list holds one entry for each label line, at its line, however often the lines
// are edited, split and joined.
TEST(EditLabels, TheLabelListFollowsTheEditedLines) {
    TScriptObj s;
    SetLines(s, {"ON MAIN {", ">>loop", "  GOTO loop", "}", ">>end"}, 2);
    s.FormatAllLines(true, false);
    // `LabelList` is not a member of the script, so this reads the shared list afresh at each
    // call. Sorting makes the comparison independent of the order in which entries were added.
    // Names are held in upper case: ">>loop" is listed as LOOP.
    auto labels = [] {
        std::vector<std::pair<std::string, int>> r;
        for (const TLabelEntry& l : LabelList) r.emplace_back(l.Name, l.Line);
        std::sort(r.begin(), r.end());
        return r;
    };
    using TLabels = std::vector<std::pair<std::string, int>>;
    ASSERT_EQ(labels(), (TLabels{{"END", 4}, {"LOOP", 1}}));
    TEditState e;
    e.CaretRow = 1;
    for (int i = 0; i < 500; ++i) {
        // Column 6 is the end of ">>loop", so each pass renames the label to LOOPX and back. An
        // entry left behind by any pass would show up in the list compared below.
        e.CaretCol = 6;
        press(s, e, "'x' Back");
    }
    press(s, e, "'2'");
    EXPECT_EQ(labels(), (TLabels{{"END", 4}, {"LOOP2", 1}}));
    e.CaretRow = 0;
    e.CaretCol = 0;
    // Enter at the top pushes both labels down by one. It leaves the caret at the start of row 1,
    // which is where the Backspace below needs it to join the lines again.
    press(s, e, "Enter");
    EXPECT_EQ(labels(), (TLabels{{"END", 5}, {"LOOP2", 2}}));
    press(s, e, "Back");
    EXPECT_EQ(labels(), (TLabels{{"END", 4}, {"LOOP2", 1}}));
    e.CaretRow = 3; // "}": joined with ">>end" below, the label line is gone
    e.CaretCol = 1;
    press(s, e, "Del");
    EXPECT_EQ(labels(), (TLabels{{"LOOP2", 1}}));
}

TEST(LineRefs, InsertedAndDeletedLinesShiftEveryReference) {
    TScriptObj s;
    SetLines(s, {"a", "b", "c", "d"}, 2);
    s.FCurLine = 2;
    s.FRunToLine = 3;
    s.FElseStack.push_back(std::make_unique<TElse>(TElse{0, 2, 3, true}));
    s.FGosubStack.push_back(std::make_unique<TGosub>(TGosub{1, "x"}));
    s.ShiftLineRefs(2, false);
    EXPECT_EQ(s.FCurLine, 3);
    EXPECT_EQ(s.FElseStack[0]->IfLine, 0);
    EXPECT_EQ(s.FElseStack[0]->ElseLine, 3);
    EXPECT_EQ(s.FElseStack[0]->EndLine, 4);
    EXPECT_EQ(s.FGosubStack[0]->ReturnLine, 1);
    // A deletion also moves a reference to the deleted line itself: the return line goes from 1 to
    // 0.
    s.ShiftLineRefs(1, true);
    EXPECT_EQ(s.FCurLine, 2);
    EXPECT_EQ(s.FGosubStack[0]->ReturnLine, 0);
    EXPECT_EQ(s.FRunToLine, 3); // the run-to line stays
    s.FCurLine = -2;            // states below 0 are not lines
    // Inserting at 0 shifts every real line, so this shows that a negative state is left out even
    // then.
    s.ShiftLineRefs(0, false);
    EXPECT_EQ(s.FCurLine, -2);
}

} // namespace

// The Script page's Goto menus, the word under the mouse, the word selection and the search.
#include "script/u_ScriptFind.h"
#include "tests/script/EditScript.h"

#include <gtest/gtest.h>

namespace {

// Gives each entry as Name@Line in list order, so comparing with the expected list checks the
// sorting too. Line is the line index, not the row.
std::vector<std::string> render(const std::vector<TGotoEntry>& List) {
    std::vector<std::string> r;
    for (const TGotoEntry& e : List) r.push_back(e.Name + "@" + std::to_string(e.Line));
    return r;
}

struct TMenuCase {
    const char* Name;
    std::vector<std::string> Lines;
    int ShowMode;
    std::vector<std::string> Events, Labels;
};

const TMenuCase kMenus[] = {
    {"header with a brace", {"ON INIT {", "}"}, 2, {"INIT@0"}, {}},
    {"header without a brace", {"ON MAIN ", "{"}, 2, {"MAIN @0"}, {}},
    {"indented header", {"  ON HIT  { // x"}, 2, {"HIT@0"}, {}},
    {"behind a comment", {"// ON INIT {", "x // ON HIT {"}, 2, {}, {}},
    {"ON after a letter", {"MON INIT {", "CON X {"}, 2, {}, {}},
    {"case-sensitive ON", {"on init {"}, 2, {}, {}},
    {"two labels on a line", {">>ONE >>TWO"}, 2, {}, {"ONE >>TWO@0"}},
    {"label behind a comment", {"GOTO X // >>Y", "  >>Z"}, 2, {}, {"Z@1"}},
    {"event and label on one line", {"ON X { >>L"}, 2, {"X@0"}, {"L@0"}},
    {"sorted without case, equal names in order",
     {">>b", ">>A", ">>a", ">>B", "ON b {", "ON A {"}, 2, {"A@5", "b@4"}, {"A@1", "a@2", "b@0", "B@3"}},
    {"hidden inherited lines are not listed", {"ON INIT {", "*ON MAIN {", "*>>L", "}"}, 2, {"INIT@0"}, {}},
    {"shown inherited lines are listed", {"ON INIT {", "*ON MAIN {", "*>>L", "}"}, 1,
     {"INIT@0", "MAIN@1"}, {"L@2"}},
};

class GotoMenus : public ::testing::TestWithParam<TMenuCase> {};

TEST_P(GotoMenus, EventsAndLabels) {
    const TMenuCase& c = GetParam();
    TScriptObj s;
    SetLines(s, c.Lines, c.ShowMode);
    std::vector<TGotoEntry> events, labels;
    BuildGotoMenus(s, events, labels);
    EXPECT_EQ(render(events), c.Events);
    EXPECT_EQ(render(labels), c.Labels);
}

INSTANTIATE_TEST_SUITE_P(Table, GotoMenus, ::testing::ValuesIn(kMenus), [](const auto& Info) {
    std::string n;
    for (const char* p = Info.param.Name; *p; ++p) n += std::isalnum(uint8_t(*p)) ? *p : '_';
    return n;
});

// A plain TEST: gtest lists the table's cases under Table/GotoMenus and this one under GotoMenus.
TEST(GotoMenus, ItemsGoToTheRowsOfTheirLines) {
    TScriptObj s;
    SetLines(s, {"*a", "ON INIT {", "*b", ">>L"}, 2);
    EXPECT_EQ(GotoRow(s, 3), 1);
    s.FShowMode = 1;
    s.BuildVisibleRows();
    EXPECT_EQ(GotoRow(s, 3), 3);
    // A single & in a Windows menu caption marks the shortcut letter, so each one is doubled to be
    // displayed.
    EXPECT_EQ(MenuCaption("Tom & Jerry && co"), "Tom && Jerry &&&& co");
}

// The arguments are row, then column. In row 0, column 9 lies in count, which covers 7 to 11, and
// the prefix sits at 6.
TEST(WordAtCursor, IdentifierWithTheCharacterBeforeIt) {
    TScriptObj s;
    SetLines(s, {"  SET \xA7" "count 1", "SET x", "   ", "ab"}, 2);
    EXPECT_EQ(GetWordAtCursor(s, 0, 9), "\xA7" "count");  // inside the name: its prefix too
    EXPECT_EQ(GetWordAtCursor(s, 0, 3), " SET");           // the blank before it
    EXPECT_EQ(GetWordAtCursor(s, 1, 1), "SET ");           // at the line start: the one after
    EXPECT_EQ(GetWordAtCursor(s, 3, 2), "ab");             // nothing after it
    EXPECT_EQ(GetWordAtCursor(s, 2, 1), "");               // a blank line
    EXPECT_EQ(GetWordAtCursor(s, 3, 3), "");               // the line is shorter
    EXPECT_EQ(GetWordAtCursor(s, -1, 0), "");
    EXPECT_EQ(GetWordAtCursor(s, 4, 0), "");               // below the last row
}

// Unlike in GetWordAtCursor, punctuation belongs to the word: from the ( at column 6 the selection
// covers columns 4 to 9, the end being one past the last character.
TEST(WordSelection, BlankDelimited) {
    TScriptObj s;
    SetLines(s, {"SET \xA7x(1) 2", "ab"}, 2);
    TEditState e;
    e.CaretRow = 0;
    e.CaretCol = 6;
    SelectWord(s, e);
    EXPECT_TRUE(e.SelActive);
    EXPECT_TRUE(e.WordSelected);
    EXPECT_EQ(e.SelStartCol, 4);
    EXPECT_EQ(e.SelEndCol, 9);
    e.CaretCol = 3; // on a blank after a word: the word before it
    SelectWord(s, e);
    EXPECT_EQ(e.SelStartCol, 0);
    EXPECT_EQ(e.SelEndCol, 3);
    e.CaretRow = 1;
    e.CaretCol = 5; // past the end
    SelectWord(s, e);
    // The selection left by the step before has to go, so this is more than a flag that was not
    // set.
    EXPECT_FALSE(e.SelActive);
}

// When Found is false the Out and Sel fields are not compared; the caret then has to stay at Row,
// Col.
struct TFindCase {
    const char* Name;
    int ShowMode;
    int Row, Col;
    const char* Text;
    bool Found;
    int OutRow, OutCol, SelStart, SelEnd;
};

// Rows (hidden inherited lines): 0 "SET a 1", 1 "  GOTO LBL", 2 "x LBL_2 LBL", 3 "set LBL".
const std::vector<std::string> kFindLines = {"SET a 1", "*LBL hidden", "  GOTO LBL", "x LBL_2 LBL",
                                             "set LBL"};

// From row 2, column 2, the search passes over the LBL of LBL_2 under the caret and finds the one
// at 8. After wrapping it does not return to the start of the caret row, so the x at column 0 is
// not found from column 5. "LBL_2 L" is matched in full, yet the selection ends at 7, with the
// word at its start.
const TFindCase kFinds[] = {
    {"on the caret row after the caret", 2, 2, 2, "LBL", true, 2, 8, 8, 11},
    {"a match at the caret is passed over", 2, 2, 2, "x", false, 2, 2, 0, 0},
    {"the rows after the caret row", 2, 1, 0, "LBL", true, 1, 7, 7, 10},
    {"wrapping to the top", 2, 3, 0, "SET", true, 0, 0, 0, 3},
    {"only earlier on the caret row", 2, 2, 5, "x", false, 2, 5, 0, 0},
    {"case-sensitive", 2, 0, 0, "set", true, 3, 0, 0, 3},
    {"no caret row starts at row 0", 2, -1, 0, "SET", true, 0, 0, 0, 3},
    {"hidden lines are not searched", 2, 0, 0, "hidden", false, 0, 0, 0, 0},
    {"shown inherited lines are", 1, 0, 0, "hidden", true, 1, 4, 4, 10},
    {"an empty text", 2, 0, 0, "", false, 0, 0, 0, 0},
    {"a text with a blank selects the word at its start", 2, 0, 0, "LBL_2 L", true, 2, 2, 2, 7},
};

class FindNextTable : public ::testing::TestWithParam<TFindCase> {};

TEST_P(FindNextTable, CaretAndSelection) {
    const TFindCase& c = GetParam();
    TScriptObj s;
    SetLines(s, kFindLines, c.ShowMode);
    TEditState e;
    e.CaretRow = c.Row;
    e.CaretCol = c.Col;
    EXPECT_EQ(FindNext(s, e, c.Text), c.Found);
    EXPECT_EQ(e.CaretRow, c.Found ? c.OutRow : c.Row);
    EXPECT_EQ(e.CaretCol, c.Found ? c.OutCol : c.Col);
    EXPECT_EQ(e.SelActive, c.Found);
    if (c.Found) {
        EXPECT_EQ(e.SelStartRow, c.OutRow);
        EXPECT_EQ(e.SelStartCol, c.SelStart);
        EXPECT_EQ(e.SelEndCol, c.SelEnd);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, FindNextTable, ::testing::ValuesIn(kFinds), [](const auto& Info) {
    std::string n;
    for (const char* p = Info.param.Name; *p; ++p) n += std::isalnum(uint8_t(*p)) ? *p : '_';
    return n;
});

} // namespace

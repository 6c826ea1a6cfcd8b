/*
 * Checks how a script line is cut into tokens for drawing, and the small text rules for event
 * headers, braces and comments. Formatting fills the Items of a line's Obj with font markers
 * (TASL_Fonte) and strings (TASL_String); on own lines a marker holds for the strings behind it
 * until the next marker. tokens() folds the two into a flat list that is compared with a table,
 * while the later tests read the items, positions and flags directly. LabelList is global, not
 * part of a script object, and FormatAllLines sets it anew, so it has to be read before the next
 * such call.
 */
#include "script/u_Script.h"

#include <gtest/gtest.h>

namespace {

// One token as the view draws it: text, colour, style, cursor and link kind.
struct TTok {
    std::string Text;
    uint32_t Color;
    uint8_t Style;
    int16_t Cursor;
    // 0 is no link. In the table 1 is a GOTO or GOSUB target, 2 the bracketed name after SPEAK, 3
    // INVENTORY ADD, 4 INVENTORY SKIN, 5 PLAY and AMBIANCE, 6 TWEAK SKIN, 7 TWEAK HEAD and
    // USEMESH, 8 LOADANIM and 9 a variable.
    uint8_t Kind;
    bool operator==(const TTok&) const = default;
};

// gtest prints tokens with this when a comparison fails. The int casts keep the uint8_t fields
// from being printed as characters, and std::dec undoes std::hex, which would otherwise stay set
// on the stream.
std::ostream& operator<<(std::ostream& o, const TTok& t) {
    return o << "{" << t.Text << " " << std::hex << t.Color << std::dec << " s" << int(t.Style)
             << " c" << t.Cursor << " k" << int(t.Kind) << "}";
}

// The non-blank tokens of an own line with the marker before each.
std::vector<TTok> tokens(const std::string& Line) {
    TScriptObj s;
    s.FLines.emplace_back(Line);
    s.FormatLine(0, true);
    std::vector<TTok> r;
    if (!s.FLines[0].Obj) return r;
    // Holds the last marker met, so each string below is paired with the look in force at its
    // place.
    TASL_Fonte f;
    for (const TASL_Item& item : s.FLines[0].Obj->Items) {
        if (const auto* m = std::get_if<TASL_Fonte>(&item)) {
            f = *m;
        } else {
            const auto& t = std::get<TASL_String>(item);
            const std::string text(t.Text(s.FLines[0].Text));
            // Blanks between words are tokens of their own and are dropped here; a blank inside a
            // token, as in an open quote, stays.
            if (text.find_first_not_of(' ') != std::string::npos)
                r.push_back({text, f.Color, f.Style, f.Cursor, t.LinkKind});
        }
    }
    return r;
}

constexpr uint32_t D = clScriptText, GREY = clScriptGrey, BLUE = clScriptBlue, NAVY = clScriptNavy,
                   GREEN = clScriptGreen, DG = clScriptDarkGreen, RED = clScriptRed,
                   PURPLE = clScriptPurple;
constexpr uint8_t B = fsBold, I = fsItalic, U = fsUnderline;
constexpr int16_t HAND = crHandPoint, NONE = crNone;

struct TFormatCase {
    std::string Line;
    std::vector<TTok> Expected;
};

// A word's place counts as well as its text: $text as the first word stays plain, $name after SET
// is a variable, and a leading ~x is one all the same. Inside a word // starts no comment, so x//y
// is one token. TWEAK SKIN links its first two strings and leaves the third an ordinary one.
const std::vector<TFormatCase> kCases = {
    {"SET \xA7"
     "count 1",
     {{"SET", D, 0, 0, 0},
      {"\xA7"
       "count",
       PURPLE, 0, NONE, 9},
      {"1", NAVY, 0, 0, 0}}},
    {"SET -A x 5",
     {{"SET", D, 0, 0, 0}, {"-A", PURPLE, 0, NONE, 9}, {"x", NAVY, 0, 0, 0}, {"5", NAVY, 0, 0, 0}}},
    {"set $name \"Bob\"",
     {{"set", D, 0, 0, 0}, {"$name", PURPLE, 0, NONE, 9}, {"\"Bob\"", GREEN, 0, 0, 0}}},
    {"ON INIT {", {{"ON", NAVY, B, 0, 0}, {"INIT", NAVY, B, 0, 0}, {"{", NAVY, B, 0, 0}}},
    {"ON MAIN // x",
     {{"ON", NAVY, B, 0, 0}, {"MAIN", NAVY, B, 0, 0}, {"//", GREY, I, 0, 0}, {"x", GREY, I, 0, 0}}},
    {"GOTO loop", {{"GOTO", D, B, 0, 0}, {"loop", BLUE, B, HAND, 1}}},
    {"gosub sub1 ACCEPT",
     {{"gosub", D, B, 0, 0}, {"sub1", BLUE, B, HAND, 1}, {"ACCEPT", D, B, 0, 0}}},
    {">>loop // top", {{">>loop", BLUE, B, 0, 0}, {"//", GREY, I, 0, 0}, {"top", GREY, I, 0, 0}}},
    {">>two words", {{">>two", BLUE, B, 0, 0}, {"words", BLUE, B, 0, 0}}},
    {"x//y", {{"x//y", D, 0, 0, 0}}},
    {"// only a comment",
     {{"//", GREY, I, 0, 0},
      {"only", GREY, I, 0, 0},
      {"a", GREY, I, 0, 0},
      {"comment", GREY, I, 0, 0}}},
    {"SPEAK [goblin_hello]", {{"SPEAK", D, 0, 0, 0}, {"[goblin_hello]", DG, U, NONE, 2}}},
    {"IF (\xA3name == \"a\") ACCEPT",
     {{"IF", D, B, 0, 0},
      {"(", RED, 0, 0, 0},
      {"\xA3name", PURPLE, 0, NONE, 9},
      {"==", RED, 0, 0, 0},
      {"\"a\"", GREEN, 0, 0, 0},
      {")", RED, 0, 0, 0},
      {"ACCEPT", D, B, 0, 0}}},
    {"IF ((#a > 2))",
     {{"IF", D, B, 0, 0},
      {"((", RED, 0, 0, 0},
      {"#a", PURPLE, 0, NONE, 9},
      {">", RED, 0, 0, 0},
      {"2", NAVY, 0, 0, 0},
      {"))", RED, 0, 0, 0}}},
    {"$text plain", {{"$text", D, 0, 0, 0}, {"plain", D, 0, 0, 0}}},
    {"SPEAK \"open quote", {{"SPEAK", D, 0, 0, 0}, {"\"open quote", GREEN, 0, 0, 0}}},
    {"PLAY -l sound", {{"PLAY", D, 0, 0, 0}, {"-l", D, 0, 0, 0}, {"sound", DG, U, NONE, 5}}},
    {"PLAY \"door\" 2", {{"PLAY", D, 0, 0, 0}, {"\"door\"", DG, U, NONE, 5}, {"2", NAVY, 0, 0, 0}}},
    {"AMBIANCE amb_hum", {{"AMBIANCE", D, 0, 0, 0}, {"amb_hum", DG, U, NONE, 5}}},
    {"INVENTORY ADD \"sword\" 2",
     {{"INVENTORY", D, 0, 0, 0},
      {"ADD", D, 0, 0, 0},
      {"\"sword\"", GREEN, 0, NONE, 3},
      {"2", NAVY, 0, NONE, 3}}},
    {"INVENTORY SKIN \"bag\"",
     {{"INVENTORY", D, 0, 0, 0}, {"SKIN", D, 0, 0, 0}, {"\"bag\"", GREEN, 0, NONE, 4}}},
    {"TWEAK SKIN \"a\" \"b\" \"c\"",
     {{"TWEAK", D, 0, 0, 0},
      {"SKIN", D, 0, 0, 0},
      {"\"a\"", DG, U, NONE, 6},
      {"\"b\"", DG, U, NONE, 6},
      {"\"c\"", GREEN, 0, 0, 0}}},
    {"TWEAK HEAD \"h2\"",
     {{"TWEAK", D, 0, 0, 0}, {"HEAD", D, 0, 0, 0}, {"\"h2\"", DG, U, HAND, 7}}},
    {"USEMESH \"goblin\\goblin.teo\"",
     {{"USEMESH", D, 0, 0, 0}, {"\"goblin\\goblin.teo\"", DG, U, HAND, 7}}},
    {"LOADANIM walk \"walk.tea\"",
     {{"LOADANIM", D, 0, 0, 0}, {"walk", D, 0, 0, 0}, {"\"walk.tea\"", DG, U, HAND, 8}}},
    {"~x ^y @z &w",
     {{"~x", PURPLE, 0, NONE, 9},
      {"^y", PURPLE, 0, NONE, 9},
      {"@z", PURPLE, 0, NONE, 9},
      {"&w", PURPLE, 0, NONE, 9}}},
    {"accept", {{"accept", D, B, 0, 0}}},
};

TEST(Format, TokenTable) {
    for (const TFormatCase& c : kCases) EXPECT_EQ(tokens(c.Line), c.Expected) << c.Line;
}

TEST(Format, PositionsAndMarkers) {
    TScriptObj s;
    s.FLines.emplace_back("A  (B)");
    s.FLines.emplace_back("A  (B)");
    s.FLines[1].Obj.emplace();
    s.FLines[1].Obj->Inherited = true;
    s.FLines[1].Obj->BreakPoint = true;
    s.FormatAllLines(true, false);
    // Own: a marker wherever the style changes (A and the blank share one); inherited:
    // tokens only, flags kept.
    const auto& own = s.FLines[0].Obj->Items;
    const auto& inh = s.FLines[1].Obj->Items;
    ASSERT_EQ(own.size(), 9u);
    ASSERT_EQ(inh.size(), 5u);
    EXPECT_TRUE(s.FLines[1].Obj->Inherited && s.FLines[1].Obj->BreakPoint);
    // Each character is 7 wide: A ends at 7, the two blanks at 21, and the (, B and ) at 28, 35
    // and 42.
    const std::vector<std::pair<int, int>> spans = {{0, 7}, {7, 21}, {21, 28}, {28, 35}, {35, 42}};
    const std::vector<bool> marker = {true, false, false, true, false, true, false, true, false};
    std::vector<std::pair<int, int>> ownSpans;
    for (size_t i = 0; i < own.size(); ++i) {
        EXPECT_EQ(std::holds_alternative<TASL_Fonte>(own[i]), marker[i]) << i;
        if (const auto* t = std::get_if<TASL_String>(&own[i]))
            ownSpans.push_back({t->XStart, t->XEnd});
    }
    EXPECT_EQ(ownSpans, spans);
    for (size_t i = 0; i < spans.size(); ++i) {
        const auto& t = std::get<TASL_String>(inh[i]);
        EXPECT_EQ(std::make_pair(t.XStart, t.XEnd), spans[i]);
    }
    // Hover cursors come from the markers: none on inherited lines.
    s.FLines.emplace_back("GOTO x");
    s.FormatLine(2, true);
    EXPECT_EQ(s.GetCursorAt(2, 40), crHandPoint);
    EXPECT_EQ(s.GetCursorAt(2, 10), 0);
    EXPECT_EQ(s.GetCursorAt(2, 500), 0);
    EXPECT_EQ(s.GetCursorAt(1, 3), 0);
    EXPECT_EQ(s.GetCursorAt(7, 3), 0);
}

TEST(Format, BlankLinesAndDisplayOff) {
    TScriptObj s;
    for (const char* t : {"", "   ", "", "X"}) s.FLines.emplace_back(t);
    s.FLines[2].Obj.emplace();
    s.FLines[2].Obj->Inherited = true;
    // Formatting clears this breakpoint because the line is empty, while the one set on X further
    // down survives.
    s.FLines[2].Obj->BreakPoint = true;
    s.FormatAllLines(true, false);
    EXPECT_FALSE(s.FLines[0].Obj);
    EXPECT_FALSE(s.FLines[1].Obj);
    ASSERT_TRUE(s.FLines[2].Obj); // an empty inherited line keeps one, without items
    EXPECT_TRUE(s.FLines[2].Obj->Inherited);
    EXPECT_FALSE(s.FLines[2].Obj->BreakPoint);
    EXPECT_TRUE(s.FLines[2].Obj->Items.empty());
    // Formatting twice gives the same; a breakpoint stays.
    s.FLines[3].Obj->BreakPoint = true;
    const size_t n = s.FLines[3].Obj->Items.size();
    s.FormatLine(3, true);
    // The same count shows that formatting replaces the items and does not add to them.
    EXPECT_EQ(s.FLines[3].Obj->Items.size(), n);
    EXPECT_TRUE(s.FLines[3].Obj->BreakPoint);
    // Without display: only a line object for non-blank lines, no tokens.
    TScriptObj q;
    q.FLines.emplace_back(" ");
    q.FLines.emplace_back("ON INIT {");
    q.FormatAllLines(false, false);
    EXPECT_FALSE(q.FLines[0].Obj);
    ASSERT_TRUE(q.FLines[1].Obj);
    EXPECT_TRUE(q.FLines[1].Obj->Items.empty());
}

TEST(Format, LabelList) {
    TScriptObj s;
    for (const char* t : {"ON MAIN {", "  >>start // entry", "GOTO loop", ">>loop", "}"})
        s.FLines.emplace_back(t);
    s.FLines[3].Obj.emplace();
    s.FLines[3].Obj->Inherited = true; // inherited labels count too
    s.FormatAllLines(true, false);
    ASSERT_EQ(LabelList.size(), 2u);
    EXPECT_EQ(LabelList[0].Name, "START // ENTRY");
    EXPECT_EQ(LabelList[0].Line, 1);
    EXPECT_EQ(LabelList[1].Name, "LOOP");
    EXPECT_EQ(LabelList[1].Line, 3);
    s.FormatAllLines(false, false); // formatting without display empties it
    EXPECT_TRUE(LabelList.empty());
}

TEST(Format, TextRules) {
    // Case does not matter here, while the Goto menus do not list a lower-case "on". A blank and a
    // name have to follow ON.
    EXPECT_TRUE(IsEventLine("  on main"));
    EXPECT_FALSE(IsEventLine("ON"));
    EXPECT_FALSE(IsEventLine("ON "));
    EXPECT_FALSE(IsEventLine("ONE x"));
    // The event name just has to begin with INIT.
    EXPECT_TRUE(IsInitEventLine("ON INITEND"));
    EXPECT_FALSE(IsInitEventLine("ON MAIN"));
    EXPECT_EQ(NormalizeHeader("  on init {  "), "ON INIT");
    EXPECT_EQ(NormalizeHeader("on init{"), "ON INIT");
    int c = 0;
    // The count in c carries on from call to call. From 0, { { } leaves it at 0 and { { then
    // brings it to 1; the } behind // does not lower it.
    CountBraces("{ { }", c);
    EXPECT_EQ(c, 0);
    CountBraces("{ {", c);
    EXPECT_EQ(c, 1);
    CountBraces("x // }", c);
    EXPECT_EQ(c, 1);
    EXPECT_TRUE(HoldsCode(" SET a // c"));
    EXPECT_FALSE(HoldsCode("  // only a comment"));
    EXPECT_FALSE(HoldsCode("   "));
}

} // namespace

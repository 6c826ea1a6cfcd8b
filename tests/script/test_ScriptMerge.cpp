#include "script/u_Script.h"

#include <gtest/gtest.h>

namespace {

using TLines = std::vector<std::string>;

// Merges Own into Inherited and gives the result with inherited lines marked by '*'.
TLines merge(const TLines& Inherited, TLines Own) {
    TScriptLines lines;
    for (const std::string& s : Inherited) {
        TScriptLine& l = lines.emplace_back(s);
        l.Obj.emplace();
        l.Obj->Inherited = true;
    }
    MergeInheritedScript(lines, Own);
    TLines r;
    for (const TScriptLine& l : lines) r.push_back((l.IsOwn() ? "" : "*") + l.Text);
    return r;
}

struct TMergeCase {
    const char* Name;
    TLines Inherited, Own, Expected;
};

const TMergeCase kCases[] = {
    {"own only", {}, {"ON INIT {", "O1", "}"}, {"ON INIT {", "O1", "}"}},
    {"inherited only", {"ON INIT {", "I1", "}"}, {}, {"*ON INIT {", "*I1", "*}"}},
    {"init: inherited body first",
     {"ON INIT {", "I1", "I2", "}"},
     {"ON INIT {", "O1", "}"},
     {"ON INIT {", "*I1", "*I2", "O1", "}"}},
    {"other event: own body first",
     {"ON MAIN {", "I1", "I2", "}"},
     {"ON MAIN {", "O1", "}"},
     {"ON MAIN {", "O1", "*I1", "*I2", "}"}},
    {"initend is an init event",
     {"ON INITEND {", "I1", "}"},
     {"ON INITEND {", "O1", "}"},
     {"ON INITEND {", "*I1", "O1", "}"}},
    {"shared and separate events",
     {"ON INIT {", "I0", "}", "ON MAIN {", "I1", "}"},
     {"ON MAIN {", "O1", "}", "ON HIT {", "O2", "}"},
     {"ON MAIN {", "O1", "*I1", "}", "ON HIT {", "O2", "}", "*ON INIT {", "*I0", "*}"}},
    {"ACCEPT lines",
     {"ON INIT {", "SET_NAME \"goblin\"", "ACCEPT", "}"},
     {"ON INIT {", "SET \xA7life 10", "ACCEPT", "}"},
     {"ON INIT {", "*SET_NAME \"goblin\"", "*ACCEPT", "SET \xA7life 10", "ACCEPT", "}"}},
    {"braces on their own lines, other event",
     {"ON DETECTPLAYER", "{", "I1", "}"},
     {"ON DETECTPLAYER", "{", "O1", "}"},
     {"ON DETECTPLAYER", "{", "O1", "*I1", "}", "*{"}},
    {"braces on their own lines, init",
     {"ON INIT", "{", "I1", "}"},
     {"ON INIT", "{", "O1", "}"},
     {"ON INIT", "{", "*I1", "O1", "}", "*{"}},
    {"an inherited block moves whole",
     {"ON MAIN {",
      "IF (\xA7"
      "a == 1) {",
      "X", "}", "I2", "}"},
     {"ON MAIN {", "O1", "}"},
     {"ON MAIN {", "O1",
      "*IF (\xA7"
      "a == 1) {",
      "*X", "*}", "*I2", "}"}},
    {"an empty inherited event adds nothing",
     {"ON MAIN {", "}", "ON HIT {", "I", "}"},
     {"ON MAIN {", "O1", "}"},
     {"ON MAIN {", "O1", "}", "*ON HIT {", "*I", "*}"}},
    {"headers match trimmed, any case, without the last brace",
     {"ON INIT {", "I1", "}"},
     {"  on init{", "O1", "}"},
     {"  on init{", "*I1", "O1", "}"}},
    {"a header with a comment is another header",
     {"ON INIT", "{", "I1", "}"},
     {"ON INIT // start", "{", "O1", "}"},
     {"ON INIT // start", "{", "O1", "}", "*ON INIT", "*{", "*I1", "*}"}},
    {"an event header after // is a comment",
     {"ON MAIN {", "I1", "}"},
     {"// ON MAIN {", "ON MAIN {", "O1", "}"},
     {"// ON MAIN {", "ON MAIN {", "O1", "*I1", "}"}},
    {"an own event defined twice fuses once",
     {"ON MAIN {", "I1", "}"},
     {"ON MAIN {", "O1", "}", "ON MAIN {", "O2", "}"},
     {"ON MAIN {", "O1", "*I1", "}", "ON MAIN {", "O2", "}"}},
    {"braces counted before the comment",
     {"ON MAIN {", "I1 // }", "}"},
     {"ON MAIN {", "O1 // }", "}"},
     {"ON MAIN {", "O1 // }", "*I1 // }", "}"}},
};

class MergeTable : public ::testing::TestWithParam<TMergeCase> {};

TEST_P(MergeTable, Result) {
    const TMergeCase& c = GetParam();
    EXPECT_EQ(merge(c.Inherited, c.Own), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Merge, MergeTable, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string n;
    for (const char* p = info.param.Name; *p; ++p) n += std::isalnum(uint8_t(*p)) ? *p : '_';
    return n;
});

// Ill-formed fused events: whatever the merge makes of them, every own line stays, in its
// order, and every inherited line is either kept or was a fused header or closing line.
TEST(Merge, IllFormedInputKeepsEveryOwnLine) {
    const std::vector<std::pair<TLines, TLines>> cases = {
        // an own event not closed before the next header
        {{"ON MAIN {", "I1", "}", "ON HIT {", "I2", "}"},
         {"ON MAIN {", "O1", "ON HIT {", "O2", "}"}},
        // an own init header without a brace on it or on the next line
        {{"ON INIT {", "I1", "}", "ON MAIN {", "I2", "}"},
         {"ON INIT", "O1", "O2", "}", "ON MAIN {", "}"}},
        // an inherited header without "{" whose next line is no brace line
        {{"ON MAIN", "I1", "I2", "}", "ON HIT {", "I3", "}"}, {"ON MAIN {", "O1", "}"}},
        // too many closing braces, an event never closed
        {{"ON INIT {", "}", "}", "ON MAIN {"}, {"ON INIT {", "}", "}", "ON MAIN {", "O"}},
        // the last own line is an init header; the inherited script ends inside its event
        {{"ON INIT {", "I1"}, {"X", "ON INIT"}},
    };
    for (const auto& [inh, own] : cases) {
        const TLines r = merge(inh, own);
        TLines ownPart;
        size_t inherited = 0;
        for (const std::string& s : r)
            if (!s.empty() && s[0] == '*')
                ++inherited;
            else
                ownPart.push_back(s);
        EXPECT_EQ(ownPart, own);
        EXPECT_LE(inherited, inh.size());
    }
}

} // namespace

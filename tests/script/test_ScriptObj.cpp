#include "script/u_Script.h"

#include <gtest/gtest.h>

namespace {

TEST(ScriptObj, FreshState) {
    TScriptObj s;
    EXPECT_EQ(s.FCurLine, -1);
    EXPECT_EQ(s.FRunToLine, -3);
    EXPECT_EQ(s.FShowMode, 0);
    EXPECT_EQ(s.FObj->FRenderMode, rmTextured);
    EXPECT_TRUE(s.FLines.empty() && s.FEventQueue.empty() && s.FGroups.empty());
}

TEST(ScriptObj, Variables) {
    TScriptObj s;
    s.SetVariable("\xA7life", "10");
    EXPECT_EQ(s.FVariables, (std::vector<std::string>{"\xA7LIFE=10"}));
    EXPECT_EQ(s.GetVariable("\xA7LiFe"), "10");
    s.SetVariable("\xA7LIFE", "3");
    s.SetVariable("$name", "a=b");
    EXPECT_EQ(s.GetVariable("\xA7life"), "3");
    EXPECT_EQ(s.GetVariable("$NAME"), "a=b");
    EXPECT_EQ(s.GetVariable("$NAM"), "");
    s.SetVariable("\xA7life", "");
    EXPECT_EQ(s.FVariables, (std::vector<std::string>{"$NAME=a=b"}));
    EXPECT_EQ(s.GetVariable("\xA7life"), "");
    s.SetVariable("#unset", "");
    EXPECT_EQ(s.FVariables.size(), 1u);
}

// Variables stay in the order they were first set in, whatever was removed between them,
// and each is found by its name in any case, also while many removals are taken up.
TEST(ScriptObj, ManyVariablesKeepTheirOrderThroughRemovals) {
    TScriptObj s;
    const int n = 300;
    auto name = [](int i) { return "#v" + std::to_string(i); };
    for (int i = 0; i < n; ++i) s.SetVariable(name(i), std::to_string(i));
    for (int i = 0; i < n; ++i)
        if (i % 3) s.SetVariable(name(i), "");
    s.SetVariable("#V3", "x");     // keeps its place
    s.SetVariable("#v1", "back");  // set again after its removal: at the end
    s.SetVariable("#nothing", ""); // was never set
    std::vector<std::string> expected;
    for (int i = 0; i < n; i += 3)
        expected.push_back("#V" + std::to_string(i) + "=" + (i == 3 ? "x" : std::to_string(i)));
    expected.push_back("#V1=back");
    EXPECT_EQ(s.FVariables, expected);
    for (int i = 0; i < n; ++i) {
        const std::string want = i == 1 ? "back" : i == 3 ? "x" : i % 3 ? "" : std::to_string(i);
        EXPECT_EQ(s.GetVariable(name(i)), want) << i;
    }
}

// Groups (and types) keep every copy in its order; a removal takes the first copy only.
TEST(ScriptObj, GroupsKeepTheirCopiesInOrderThroughRemovals) {
    TNameList g;
    auto name = [](int i) { return "G" + std::to_string(i); };
    for (int copy = 0; copy < 2; ++copy)
        for (int i = 0; i < 100; ++i) g.Add(name(i));
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(g.RemoveFirst("g" + std::to_string(i)));
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(g.Holds(name(i)));
    for (int i = 0; i < 50; ++i) EXPECT_TRUE(g.RemoveFirst(name(i)));
    EXPECT_FALSE(g.RemoveFirst(name(10)));
    EXPECT_FALSE(g.Holds(name(49)));
    EXPECT_TRUE(g.Holds("g50"));
    g.Add(name(0));
    std::vector<std::string> expected;
    for (int i = 50; i < 100; ++i) expected.push_back(name(i));
    expected.push_back(name(0));
    EXPECT_EQ(g, expected);
}

// The animation table: a name given again in another case keeps its place and takes the new
// case and file; a removed name given again goes to the end.
TEST(ScriptObj, AnimationTableKeepsItsOrderThroughRemovals) {
    T3DObject m;
    for (int i = 0; i < 200; ++i) m.SetAnimation("walk" + std::to_string(i), "w.tea");
    for (int i = 0; i < 200; ++i)
        if (i % 4) m.SetAnimation("WALK" + std::to_string(i), "");
    m.SetAnimation("WALK4", "run.tea");
    m.SetAnimation("walk1", "back.tea");
    std::vector<std::string> names;
    for (int i = 0; i < 200; i += 4) names.push_back(i == 4 ? "WALK4" : "walk" + std::to_string(i));
    names.push_back("walk1");
    EXPECT_EQ(m.AnimationNames(), names);
    EXPECT_EQ(m.AnimationFile("Walk4"), "run.tea");
    EXPECT_EQ(m.AnimationFile("WALK1"), "back.tea");
    EXPECT_EQ(m.AnimationFile("walk8"), "w.tea");
    EXPECT_EQ(m.AnimationFile("walk9"), "");
}

// Lines marked own (O) or inherited (I).
void withLines(TScriptObj& s, const std::string& Kinds) {
    for (char k : Kinds) {
        TScriptLine& l = s.FLines.emplace_back(std::string(1, k));
        if (k == 'I') {
            l.Obj.emplace();
            l.Obj->Inherited = true;
        }
    }
}

TEST(ScriptObj, Rows) {
    TScriptObj none;
    withLines(none, "OOO");
    EXPECT_FALSE(none.BuildVisibleRows());
    EXPECT_EQ(none.FShowMode, 3);
    EXPECT_EQ(none.FRowToLine, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(none.FLineToRow, (std::vector<int32_t>{0, 1, 2}));

    TScriptObj s;
    withLines(s, "IOIOI");
    EXPECT_TRUE(s.BuildVisibleRows()); // a new object hides them
    EXPECT_EQ(s.FShowMode, 0);
    EXPECT_EQ(s.FRowToLine, (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(s.FLineToRow, (std::vector<int32_t>{-1, 0, 0, 1, 1}));
    EXPECT_EQ(s.RowOfLine(2), 0);
    s.FShowMode = 1;
    s.BuildVisibleRows();
    EXPECT_EQ(s.FRowToLine, (std::vector<int32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(s.FLineToRow, (std::vector<int32_t>{0, 0, 1, 1, 2})); // own lines before
    EXPECT_EQ(s.RowOfLine(2), 2);
    EXPECT_EQ(s.LineOfRow(5), -1);
    // A script loaded after one without inherited lines starts with them hidden.
    s.FShowMode = 3;
    s.BuildVisibleRows();
    EXPECT_EQ(s.FShowMode, 2);
}

TEST(ScriptObj, ShowHideKeepsTheCaret) {
    TScriptObj s;
    withLines(s, "IOIOI");
    s.BuildVisibleRows();
    struct TStep {
        int Caret, Expected, Mode;
    };
    // hidden -> shown with the caret on own line 3 (row 1); back; none; then the caret on
    // the inherited line at the end, which hides to the last row.
    const TStep steps[] = {{1, 3, 1}, {3, 1, 2}, {-1, -1, 1}, {-1, -1, 2}, {0, 1, 1}, {4, 1, 2}};
    for (const TStep& st : steps) {
        EXPECT_EQ(s.ToggleShowInherited(st.Caret), st.Expected);
        EXPECT_EQ(s.FShowMode, st.Mode);
    }
    TScriptObj none;
    withLines(none, "OO");
    none.BuildVisibleRows();
    EXPECT_EQ(none.ToggleShowInherited(1), 1);
    EXPECT_EQ(none.FShowMode, 3);
}

} // namespace

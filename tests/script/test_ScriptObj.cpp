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

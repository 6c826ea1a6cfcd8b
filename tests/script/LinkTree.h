#pragma once
// A script of a few lines over a tree of named entries, for the link previews and link
// navigation: the previews' reader serves the entries' bytes and counts its reads.
#include "ScriptTree.h"

#include "script/u_ScriptPreview.h"

class LinkTreeTest : public ScriptTreeTest {
protected:
    void SetUp() override {
        ScriptTreeTest::SetUp();
        FSavedPreview = PreviewNodeReader;
        PreviewNodeReader = [this](TMemoryStream& s, TTreeNode* n) {
            ++PreviewReads;
            s.Clear();
            s.WriteString(Bytes.at(n));
            s.SetPosition(0);
        };
        LocalisationCache.clear();
    }
    void TearDown() override {
        PreviewNodeReader = FSavedPreview;
        LocalisationCache.clear();
        ScriptTreeTest::TearDown();
    }
    // The script's lines, formatted for display (one column is 7 pixels).
    void SetLines(std::initializer_list<std::string> Lines) {
        Script.ClearScript();
        for (const std::string& l : Lines) Script.FLines.emplace_back(l);
        LabelList.clear();
        for (int i = 0; i < Script.LineCount(); ++i) Script.FormatLine(i, true);
        Script.BuildVisibleRows();
    }
    // X in the middle of the first column of Text's first occurrence on Line.
    int XOf(int Line, const std::string& Text) const {
        const size_t col = Script.FLines[size_t(Line)].Text.find(Text);
        EXPECT_NE(col, std::string::npos) << Text;
        return int(col) * 7 + 3;
    }
    int PreviewReads = 0;
    TNodeReader FSavedPreview;
};

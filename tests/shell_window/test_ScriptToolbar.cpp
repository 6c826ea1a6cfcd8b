// The Script page's one toolbar and popup menu (the editor's and the debugger's entries), and
// its keys: the debugger's first, the rest to the editor.
#include "WindowFixture.h"

#include "script/u_Script.h"
#include "script/u_ScriptView.h"

#include <QLabel>
#include <QMenu>

namespace {

// Matches a substring, so the first line holding the text anywhere wins; -1 means no line holds
// it, and a caller must rule that out before using the result as an index.
int lineOf(const TScriptObj& S, const std::string& Text) {
    for (int i = 0; i < S.LineCount(); ++i)
        if (S.FLines[size_t(i)].Text.find(Text) != std::string::npos) return i;
    return -1;
}

class ScriptToolbarTest : public WindowTest {
protected:
    // Has to run before Caret and Key, which reach the view through Window. The events are
    // processed here so that the layout is settled before a test reads positions or visibility.
    TScriptObj& Show() {
        TTestWindow& w = Start();
        w.resize(1000, 760);
        w.SelectNode(Node(SampleEntry::Script));
        EXPECT_EQ(w.ActivePage(), pgScript);
        QApplication::processEvents();
        return *w.ShownScript();
    }
    // The view selects by row while lineOf counts script lines, hence the conversion through
    // RowOfLine.
    void Caret(const std::string& Text) {
        TScriptObj& s = *Window->ShownScript();
        Window->Memo->SetSelectedRow(s.RowOfLine(lineOf(s, Text)));
    }
    void Key(Qt::Key K, Qt::KeyboardModifiers M = {}) { QTest::keyClick(Window->Memo, K, M); }
};

TEST_F(ScriptToolbarTest, OneRowOfImagesInOrder) {
    Show();
    TTestWindow& w = *Window;
    const std::vector<std::pair<QLabel*, const char*>> order = {
        {w.imgSave, "Save"},   {w.imgPak, "Pak"},   {w.imgHeritage, "Heritage"},
        {w.imgF9, "F9"},       {w.imgPause, "Pause"}, {w.imgStep, "Step"},
        {w.imgF4, "F4"},       {w.imgF6, "F6"},     {w.imgF2, "F2"},
        {w.imgF5, "F5"},       {w.imgCut, "Cut"},   {w.imgCopy, "Copy"},
        {w.imgPaste, "Paste"}, {w.imgFind, "Find"}, {w.imgNext, "Next"}};
    // A negative x marks that there is no image before this one, so the first is checked for
    // visibility alone.
    QPoint last(-1, -1);
    for (const auto& [image, name] : order) {
        ASSERT_NE(image, nullptr) << name;
        EXPECT_TRUE(image->isVisible()) << name;
        // Positions are compared in window coordinates, so the order holds whatever parent an
        // image sits in.
        const QPoint at = image->mapTo(&w, QPoint(0, 0));
        if (last.x() >= 0) {
            EXPECT_GT(at.x(), last.x()) << name;
            EXPECT_EQ(at.y(), last.y()) << name;
        }
        last = at;
    }
}

TEST_F(ScriptToolbarTest, PopupMenuInOrder) {
    Show();
    TTestWindow& w = *Window;
    w.popScriptPopup();
    const QList<QAction*> a = w.popScript->actions();
    // Stops the test here if the count is wrong, since a[0] to a[6] are read below; the separator
    // counts as an action.
    ASSERT_EQ(a.size(), 7);
    EXPECT_EQ(a[0], w.mnuScriptEvent->menuAction());
    EXPECT_EQ(a[0]->text().toStdString(), "Goto Event");
    EXPECT_EQ(a[1], w.mnuScriptLabel->menuAction());
    EXPECT_EQ(a[1]->text().toStdString(), "Goto Label");
    EXPECT_EQ(a[2], w.mnuFindNext);
    EXPECT_TRUE(a[3]->isSeparator());
    EXPECT_EQ(a[4], w.mnuF5);
    EXPECT_EQ(a[4]->text().toStdString(), "Toggle BreakPoint (F5)");
    EXPECT_EQ(a[5], w.mnuF4);
    EXPECT_EQ(a[5]->text().toStdString(), "Run to cursor (F4)");
    EXPECT_EQ(a[6], w.mnuF6);
    EXPECT_EQ(a[6]->text().toStdString(), "Set cursor here (F6)");
}

// The debugger's keys in the view drive the run; a typed character edits the line.
TEST_F(ScriptToolbarTest, DebuggerKeysFirstEditingKeysToTheEditor) {
    TScriptObj& s = Show();
    const int name = lineOf(s, "SET_NAME");
    const int accept = lineOf(s, "ACCEPT");
    ASSERT_GE(name, 0);
    // With name known to be 0 or more, this also proves that ACCEPT was found.
    ASSERT_LT(name, accept);

    Caret("SET_NAME");
    Key(Qt::Key_F5);
    EXPECT_TRUE(s.LineObject(name)->BreakPoint) << "F5";
    Key(Qt::Key_F9);
    EXPECT_EQ(s.FCurLine, name) << "F9 stops at the breakpoint";
    Key(Qt::Key_F2, Qt::ControlModifier);
    EXPECT_EQ(s.FCurLine, -1) << "Ctrl+F2 resets";
    // The caret has not been moved since the first F5, so this toggles the same line and also
    // shows that the reset left the caret there.
    Key(Qt::Key_F5);
    EXPECT_FALSE(s.LineObject(name)->BreakPoint) << "F5 again";

    // The breakpoint is gone by now, so a stop on this line is the work of F4.
    Caret("SET_NAME");
    Key(Qt::Key_F4);
    EXPECT_EQ(s.FCurLine, name) << "F4 runs to the caret";
    Key(Qt::Key_F8);
    EXPECT_GT(s.FCurLine, name) << "F8 steps";
    // The step left the current line further down; F6 has to take it back up to the caret.
    Caret("SET_NAME");
    Key(Qt::Key_F6);
    EXPECT_EQ(s.FCurLine, name) << "F6 sets the current line";
    Key(Qt::Key_F2, Qt::ControlModifier);
    EXPECT_EQ(s.FCurLine, -1);

    // Plain keys are the editor's.
    const std::string before = s.FLines[size_t(name)].Text;
    Caret("SET_NAME");
    // End puts the caret behind the last character, which is why the typed x is expected after the
    // old text.
    Key(Qt::Key_End);
    QTest::keyClicks(Window->Memo, "x");
    EXPECT_EQ(s.FLines[size_t(name)].Text, before + "x");
}

} // namespace

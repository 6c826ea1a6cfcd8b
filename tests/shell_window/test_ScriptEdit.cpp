// The Script page as an editor in the real window: keys and typed characters, the
// clipboard, the Goto menus and find, saving to a file and into the script's archive, which
// is read again with the tree's expanded folders and selection kept.
#include "FilesFixture.h"

#include "archive/u_PakRead.h"
#include "archive/u_PakWriter.h"
#include "platform/Files.h"
#include "script/u_Script.h"
#include "script/u_ScriptView.h"
#include "shell/u_MainEdit.h"
#include "shell/u_MainTree.h"
#include "tests/support/ScriptFixture.h"

#include <QAction>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QTreeView>
#include <cstdlib>

namespace {

class TFakeQuery : public IInputQuery {
public:
    bool Execute(const std::string& Caption, const std::string& Prompt, std::string& Value) override {
        Asked = Caption + "|" + Prompt + "|" + Value;
        Value = Answer;
        return true;
    }
    std::string Answer, Asked;
};

int rowOf(const TScriptObj& S, const std::string& Text) {
    for (size_t r = 0; r < S.FRowToLine.size(); ++r)
        if (S.FLines[size_t(S.FRowToLine[r])].Text == Text) return int(r);
    return -1;
}

std::string rowText(const TScriptObj& S, int Row) {
    return S.FLines[size_t(S.LineOfRow(Row))].Text;
}

std::vector<std::string> captions(QMenu* Menu) {
    std::vector<std::string> r;
    for (QAction* a : Menu->actions()) r.push_back(a->text().toStdString());
    return r;
}

TEST_F(WindowTest, ScriptIsEditedFoundInAndSaved) {
    TFakeSaveDialog dialog;
    TFakeQuery query;
    Options.SaveDialog = &dialog;
    Options.InputQuery = &query;
    TTestWindow& w = Start();
    w.resize(1000, 760);
    TTreeNode* node = Node(SampleScript::Instance);
    w.SelectNode(node);
    ASSERT_EQ(w.ActivePage(), pgScript);
    TScriptView& v = *w.Memo;
    TScriptObj& s = *w.ShownScript();
    v.setFocus();

    // Typing: Backspace, a digit, a character Windows-1252 has and one it has not.
    int row = rowOf(s, "  SET \xA7life 35");
    ASSERT_GE(row, 0);
    v.SetSelectedRow(row);
    v.FCaretCol = 14;
    QTest::keyClick(&v, Qt::Key_Backspace);
    QTest::keyClicks(&v, "7 ");
    for (const char* ch : {"\xE2\x82\xAC", "\xD0\x96"}) { // a euro sign, a Cyrillic letter
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8(ch));
        QApplication::sendEvent(&v, &press);
    }
    EXPECT_EQ(rowText(s, row), "  SET \xA7life 37 \x80");
    EXPECT_EQ(v.FCaretCol, 16);
    // Ctrl+Backspace takes the word and what follows it; Enter and Backspace at column 0
    // give the line back.
    QTest::keyClick(&v, Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(rowText(s, row), "  SET \xA7life ");
    QTest::keyClicks(&v, "37");
    EXPECT_EQ(rowText(s, row), "  SET \xA7life 37");
    const int rows = v.RowCount();
    QTest::keyClick(&v, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(v.FCaretCol, 12);
    QTest::keyClick(&v, Qt::Key_Return);
    EXPECT_EQ(v.RowCount(), rows + 1);
    EXPECT_EQ(v.SelectedRow(), row + 1);
    EXPECT_EQ(rowText(s, row + 1), "37");
    EXPECT_EQ(v.FCaretCol, 0);
    QTest::keyClick(&v, Qt::Key_Backspace);
    EXPECT_EQ(rowText(s, row), "  SET \xA7life 37");
    EXPECT_EQ(v.RowCount(), rows);
    EXPECT_EQ(v.FCaretCol, 12);

    // The clipboard: Shift+End selects, Ctrl+C copies, Ctrl+V pastes at the start of the line.
    QTest::keyClick(&v, Qt::Key_Home);
    QTest::keyClick(&v, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_TRUE(v.FSelActive);
    QTest::keyClick(&v, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "  SET \xC2\xA7life 37");
    QGuiApplication::clipboard()->setText("// pasted\n");
    QTest::keyClick(&v, Qt::Key_Home);
    EXPECT_FALSE(v.FSelActive);
    QTest::keyClick(&v, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(rowText(s, row), "// pasted");
    EXPECT_EQ(rowText(s, row + 1), "  SET \xA7life 37");
    EXPECT_EQ(v.SelectedRow(), row + 1);

    // The Goto menus list the own events and labels, sorted; a label goes to its row.
    w.popScriptPopup();
    EXPECT_EQ(captions(w.mnuScriptEvent), (std::vector<std::string>{"CHAT", "DETECTPLAYER", "INIT"}));
    ASSERT_FALSE(w.mnuScriptLabel->actions().isEmpty());
    w.mnuScriptLabel->actions().front()->trigger();
    EXPECT_EQ(rowText(s, v.SelectedRow()), ">>talk");

    // Find: the dialog proposes the word at the caret; F3 finds again, wrapping to the top.
    v.SetSelectedRow(0);
    v.FCaretCol = 4;
    query.Answer = "ACCEPT";
    QTest::keyClick(&v, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(query.Asked, "Find text|Text to find :| Sample");
    const int first = v.SelectedRow();
    EXPECT_EQ(rowText(s, first), "  ACCEPT");
    EXPECT_TRUE(v.FSelActive);
    EXPECT_EQ(v.FCaretCol, 2);
    QTest::keyClick(&v, Qt::Key_F3);
    EXPECT_GT(v.SelectedRow(), first);

    // The find entry of the popup shows the word under the mouse.
    v.FMouseRow = rowOf(s, "  GOSUB talk");
    v.FCaretCol = 9;
    w.popScriptPopup();
    EXPECT_TRUE(w.mnuFindNext->isVisible());
    EXPECT_EQ(w.mnuFindNext->text().toStdString(), "Find Next talk (F3)");

    // Save to file: the dialog opens in the script's own folder (made for it).
    const std::string saved = (Dir.Path() / "out.asl").string();
    dialog.Answer = saved;
    w.imgSaveClick();
    ASSERT_EQ(dialog.Asked.size(), 1u);
    EXPECT_EQ(dialog.Asked[0].Title, "Save to file");
    EXPECT_EQ(dialog.Asked[0].FileName, "sample_figure.asl");
    EXPECT_TRUE(dialog.Asked[0].ConfirmOverwrite);
    EXPECT_TRUE(fs::is_directory(dialog.Asked[0].InitialDir));
    EXPECT_TRUE(ResolveFolderCaseless(ArxDir, "GRAPH\\obj3d\\interactive\\ITEMS\\sample_figure\\sample_figure_0001"));
    std::vector<std::string> own;
    s.GetOwnLines(own);
    std::string expected;
    for (const auto& l : own) expected += l + "\r\n";
    EXPECT_EQ(ReadWholeFile(saved), expected);

    // Compress to Pak: into the archive that holds it, proposed by name.
    const std::string pak = node->Data->FPakFile;
    TTreeNode* folder = node->Parent;
    w.tvDir->expand(w.TreeModel->IndexOf(folder->Parent));
    w.tvDir->expand(w.TreeModel->IndexOf(folder));
    // A selection made before the save does not outlive the archive's reload.
    v.SetSelectedRow(rowOf(s, "  SET \xA7life 37"));
    QTest::keyClick(&v, Qt::Key_Home);
    QTest::keyClick(&v, Qt::Key_End, Qt::ShiftModifier);
    ASSERT_TRUE(v.FSelActive);
    dialog.Answer = pak;
    w.imgPakClick();
    EXPECT_FALSE(v.FSelActive);
    ASSERT_EQ(dialog.Asked.size(), 2u);
    EXPECT_EQ(dialog.Asked[1].Title, "Save to pak");
    EXPECT_EQ(dialog.Asked[1].FileName, fs::path(pak).filename().string());
    EXPECT_FALSE(dialog.Asked[1].ConfirmOverwrite);
    EXPECT_TRUE(Box.Messages.empty()) << (Box.Messages.empty() ? "" : Box.Messages[0]);
    EXPECT_TRUE(fs::exists(PakBackupName(pak)));
    QApplication::processEvents();
    EXPECT_TRUE(w.tvDir->isExpanded(w.TreeModel->IndexOf(folder)));
    EXPECT_TRUE(w.tvDir->isExpanded(w.TreeModel->IndexOf(folder->Parent)));
    EXPECT_EQ(w.SelectedNode(), node);
    EXPECT_EQ(FindNodeExact(w.ArxTree(), SampleScript::Instance), node);
    TMemoryStream stream;
    LoadNodeData(stream, node);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size())),
              expected);
    // Shown again from the archive, the script has the change.
    w.SelectNode(Node(SampleScript::Class));
    w.SelectNode(node);
    TScriptObj& again = *w.ShownScript();
    EXPECT_GE(rowOf(again, "  SET \xA7life 37"), 0);
    EXPECT_GE(rowOf(again, "// pasted"), 0);
    if (const char* shot = std::getenv("VORKUL_EDIT_SHOT")) {
        v.SetSelectedRow(rowOf(again, "  SET \xA7life 37"));
        v.FCaretCol = 6;
        QTest::keyClick(&v, Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier);
        QApplication::processEvents();
        w.grab().save(shot);
        // The popup with its Goto Event menu open, as the screen shows it.
        v.FMouseRow = rowOf(again, "  GOSUB talk");
        v.FCaretCol = 9;
        w.popScriptPopup();
        w.popScript->popup(w.Memo->mapToGlobal(QPoint(300, 300)));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.popScript, 30000));
        w.popScript->setActiveAction(w.mnuScriptEvent->menuAction());
        QTest::keyClick(w.popScript, Qt::Key_Right);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.mnuScriptEvent, 30000));
        QGuiApplication::primaryScreen()->grabWindow(0).save(QString(shot) + ".popup.png");
        w.popScript->hide();
    }
}

// A selection made with the inherited lines shown, from the end of the last own line down
// into the inherited lines after it, belongs to those rows: hiding them drops it, and a
// character typed then is the only change to the own lines.
TEST_F(WindowTest, HidingInheritedLinesDropsTheSelection) {
    TTestWindow& w = Start();
    w.resize(1000, 760);
    w.SelectNode(Node(SampleScript::Instance));
    ASSERT_EQ(w.ActivePage(), pgScript);
    TScriptView& v = *w.Memo;
    TScriptObj& s = *w.ShownScript();
    v.setFocus();
    w.imgHeritageClick();
    ASSERT_EQ(s.FShowMode, 1); // rows are lines
    // The last own line, followed by inherited ones.
    int last = -1;
    for (int i = 0; i < s.LineCount(); ++i)
        if (s.FLines[size_t(i)].IsOwn()) last = i;
    ASSERT_GE(last, 0);
    ASSERT_LT(last + 2, s.LineCount()) << "inherited lines follow the own ones";
    const int length = int(s.FLines[size_t(last)].Text.size());
    ASSERT_GT(length, 0);
    v.SetSelectedRow(last);
    QTest::keyClick(&v, Qt::Key_End);
    for (int row = last; row < s.LineCount() - 1; ++row)
        QTest::keyClick(&v, Qt::Key_Down, Qt::ShiftModifier);
    for (int col = 0; col < length; ++col) QTest::keyClick(&v, Qt::Key_Left, Qt::ShiftModifier);
    ASSERT_TRUE(v.FSelActive);
    ASSERT_EQ(v.FSelEndRow, s.LineCount() - 1);
    ASSERT_EQ(v.FSelEndCol, 0);
    std::vector<std::string> before;
    s.GetOwnLines(before);

    w.imgHeritageClick();
    ASSERT_EQ(s.FShowMode, 2);
    EXPECT_FALSE(v.FSelActive);
    QTest::keyClicks(&v, "x");
    std::vector<std::string> after;
    s.GetOwnLines(after);
    ASSERT_EQ(after.size(), before.size());
    size_t grown = 0, changed = 0;
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_LE(after[i].size(), before[i].size() + 1) << after[i];
        grown += after[i].size() - std::min(after[i].size(), before[i].size());
        changed += after[i] != before[i];
    }
    EXPECT_EQ(grown, 1u);
    EXPECT_EQ(changed, 1u);
    ASSERT_TRUE(WaitForRepaint(*v.viewport()));
    KeepScreen("edit-inherited-hidden-then-typed");
}

} // namespace

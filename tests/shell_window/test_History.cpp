// The navigation history (Back and Forward) and the "Teleport to" menu on the real window.
#include "WindowFixture.h"

#include "script/u_Script.h"
#include "script/u_ScriptView.h"
#include "tests/support/ScriptFixture.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <algorithm>

namespace {
class HistoryTest : public WindowTest {
protected:
    // A jump made by the program, as link navigation makes it.
    void Jump(const std::string& Path) {
        Window->PushPred();
        Window->ProgramSelect(Node(Path));
    }
    void Back() { Window->imgPred_OnClick(); }
    void Forward() { Window->imgNext_OnClick(); }
    bool BackOn() const {
        return Window->imgPred_On->isVisible() && !Window->imgPred_Off->isVisible();
    }
    bool ForwardOn() const {
        return Window->imgNext_On->isVisible() && !Window->imgNext_Off->isVisible();
    }
    std::string Selected() const { return GetNodePath(Window->SelectedNode()); }
    QAction* TeleportItem(const std::string& Caption) {
        for (QAction* a : TeleportItems())
            if (a->text().toStdString() == Caption) return a;
        ADD_FAILURE() << Caption;
        return nullptr;
    }
    // The items of the menu and its submenus, depth first, with their menu path.
    std::vector<QAction*> TeleportItems(QMenu* Menu = nullptr,
                                        std::vector<std::string>* Where = nullptr,
                                        const std::string& Prefix = "") {
        if (!Menu) Menu = Window->mnuTeleport;
        std::vector<QAction*> out;
        for (QAction* a : Menu->actions()) {
            if (a->isSeparator()) continue;
            if (QMenu* sub = a->menu()) {
                const std::vector<QAction*> inner =
                    TeleportItems(sub, Where, Prefix + sub->title().toStdString() + ">");
                out.insert(out.end(), inner.begin(), inner.end());
            } else {
                out.push_back(a);
                if (Where) Where->push_back(Prefix + a->text().toStdString());
            }
        }
        return out;
    }
};

TEST_F(HistoryTest, BackAndForwardWalkTheProgramsJumps) {
    TTestWindow& w = Start();
    w.SelectNode(Node(SampleEntry::Tone)); // the user's selection: A
    EXPECT_FALSE(w.pnlNavigate->isVisible());
    Jump(SampleEntry::Script); // B
    Jump(SampleEntry::Carlo);  // C
    EXPECT_TRUE(w.pnlNavigate->isVisible());
    EXPECT_EQ(w.imgPred_On->toolTip().toStdString(), "goblin_base.asl");

    struct TStep {
        bool Back;
        const char* Selected;
        size_t Pred, Next;
    };
    const TStep steps[] = {
        {true, SampleEntry::Script, 1, 1},  {true, SampleEntry::Tone, 0, 2},
        {false, SampleEntry::Script, 1, 1}, {false, SampleEntry::Carlo, 2, 0},
        {true, SampleEntry::Script, 1, 1},
    };
    int i = 0;
    for (const TStep& s : steps) {
        SCOPED_TRACE(i++);
        QLabel* button = s.Back ? w.imgPred_On : w.imgNext_On;
        ASSERT_TRUE(button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(Selected(), s.Selected);
        EXPECT_EQ(w.PredList().size(), s.Pred);
        EXPECT_EQ(w.NextList().size(), s.Next);
        EXPECT_EQ(BackOn(), s.Pred > 0);
        EXPECT_EQ(ForwardOn(), s.Next > 0);
        EXPECT_TRUE(w.pnlNavigate->isVisible());
        EXPECT_TRUE(w.KeepHistory());
    }
    // Back's hint names the entry it returns to, Forward's the one it goes to.
    EXPECT_EQ(w.imgPred_On->toolTip().toStdString(), "tone_a4.wav");
    EXPECT_EQ(w.imgNext_On->toolTip().toStdString(), "human_base.asl");
}

TEST_F(HistoryTest, AUserSelectionClearsBothListsAndTeleportStartsAfresh) {
    TTestWindow& w = Start();
    w.SelectNode(Node(SampleEntry::Tone));
    Jump(SampleEntry::Script);
    Jump(SampleEntry::Carlo);
    Back();
    ASSERT_EQ(w.PredList().size(), 1u);
    ASSERT_EQ(w.NextList().size(), 1u);

    w.SelectNode(Node(SampleEntry::Overridden)); // a click in the tree
    EXPECT_TRUE(w.PredList().empty());
    EXPECT_TRUE(w.NextList().empty());
    EXPECT_FALSE(w.pnlNavigate->isVisible());
    EXPECT_FALSE(w.imgPred_On->isVisibleTo(w.pnlNavigate));
    EXPECT_FALSE(w.imgNext_On->isVisibleTo(w.pnlNavigate));

    TeleportItem("Am Shagar")->trigger();
    EXPECT_EQ(Selected(), SampleEntry::Player);
    EXPECT_TRUE(w.pnlNavigate->isVisible());
    EXPECT_TRUE(BackOn());
    EXPECT_FALSE(ForwardOn());
    EXPECT_EQ(w.PredList().front()->Node, Node(SampleEntry::Overridden));
    EXPECT_EQ(w.PredList().front()->Kind, 2);
}

TEST_F(HistoryTest, RestoringSetsTheStoredPageWithoutThePageChange) {
    TTestWindow& w = Start();
    w.SelectNode(Node(SampleEntry::Tone));
    ASSERT_EQ(w.ActivePage(), pgSound);
    w.nbView->setCurrentIndex(pgInfo); // the user looks at "Info" of the sound
    Jump(SampleEntry::Script);
    ASSERT_EQ(w.PredList().front()->Page, w.tbDef);

    w.Calls.clear();
    Back();
    EXPECT_EQ(Selected(), SampleEntry::Tone);
    EXPECT_EQ(w.ActivePage(), pgInfo); // the dispatch alone would show "Sound"
    // One page change: the dispatch's, for the page it chose.
    EXPECT_EQ(std::count(w.Calls.begin(), w.Calls.end(), "FreeHintWindow"), 1);
    EXPECT_EQ(std::count(w.Calls.begin(), w.Calls.end(), "ClearHistory"), 0);

    // Forward returns to the page the script was left on.
    Forward();
    EXPECT_EQ(Selected(), SampleEntry::Script);
    EXPECT_EQ(w.ActivePage(), pgScript);
    // A stored page whose tab the restored node does not show: the node only (the dispatch
    // keeps the Script page, which the script shows too).
    TPredInfo soundPage{2, Node(SampleEntry::Carlo), 0, 0, w.tbWav};
    w.RestorePosition(soundPage);
    EXPECT_EQ(Selected(), SampleEntry::Carlo);
    EXPECT_EQ(w.ActivePage(), pgScript);
    EXPECT_EQ(w.PredList().size(), 1u); // restoring itself stores nothing and clears nothing
    EXPECT_TRUE(w.KeepHistory());
}

// A jump inside the shown script (a label link) and a few characters selected at its target:
// Back returns to the first row without the selection, so a cut there takes nothing, and the
// debugger's pictures follow the row it returns to.
TEST_F(HistoryTest, BackLeavesTheSelectionAndUpdatesTheDebuggerPictures) {
    TTestWindow& w = Start();
    w.SelectNode(Node(SampleScript::Instance));
    ASSERT_EQ(w.ActivePage(), pgScript);
    TScriptObj& s = *w.ShownScript();
    TScriptView& v = *w.Memo;
    auto rowWith = [&](const std::string& Text) {
        for (int r = 0; r < v.RowCount(); ++r)
            if (s.FLines[size_t(s.LineOfRow(r))].Text.find(Text) != std::string::npos) return r;
        return -1;
    };
    const int code = rowWith("SET \xA7life 35"), comment = rowWith("// Sample figure 0001");
    ASSERT_GE(code, 0);
    ASSERT_GE(comment, 0);
    std::vector<std::string> before;
    s.GetOwnLines(before);
    v.SetSelectedRow(code);
    w.UpdateDebugButtons();
    ASSERT_EQ(w.PictureOf(w.imgF5), "imgF51");
    w.PushPred();
    v.SetSelectedRow(comment); // the jump
    w.UpdateDebugButtons();
    ASSERT_EQ(w.PictureOf(w.imgF5), "imgF53");
    for (int i = 0; i < 4; ++i) QTest::keyClick(&v, Qt::Key_Right, Qt::ShiftModifier);
    ASSERT_TRUE(v.FSelActive);

    Back();
    EXPECT_EQ(v.SelectedRow(), code);
    EXPECT_FALSE(v.FSelActive);
    EXPECT_FALSE(v.FWordSelected);
    EXPECT_EQ(w.PictureOf(w.imgF5), "imgF51");
    EXPECT_EQ(w.PictureOf(w.imgF6), "imgF61");
    QTest::keyClick(&v, Qt::Key_X, Qt::ControlModifier);
    std::vector<std::string> after;
    s.GetOwnLines(after);
    EXPECT_EQ(after, before); // no text lost on either row
    EXPECT_EQ(v.SelectedRow(), code);

    // Forward to the comment row: its "no code" pictures.
    Forward();
    EXPECT_EQ(v.SelectedRow(), comment);
    EXPECT_EQ(w.PictureOf(w.imgF5), "imgF53");
    EXPECT_EQ(w.PictureOf(w.imgF6), "imgF63");
}

TEST_F(HistoryTest, PushPredWithAFolderSelectedPushesNothing) {
    TTestWindow& w = Start();
    w.SelectNode(Node("GRAPH\\obj3d"));
    w.PushPred();
    EXPECT_TRUE(w.PredList().empty());
    EXPECT_FALSE(w.pnlNavigate->isVisible());
    TeleportItem("Pog (King)")->trigger(); // the jump itself still happens
    EXPECT_EQ(Selected(), SampleEntry::Pog);
    EXPECT_TRUE(w.PredList().empty());
}

TEST_F(HistoryTest, TeleportMenuHoldsTheCharactersWithTheirPaths) {
    TTestWindow& w = Start();
    ASSERT_NE(w.mnuTeleport, nullptr);
    EXPECT_EQ(w.popoTV->actions().front(), w.mnuTeleport->menuAction());
    EXPECT_EQ(w.mnuTeleport->title().toStdString(), "Teleport to");
    std::vector<std::string> where;
    const std::vector<QAction*> items = TeleportItems(nullptr, &where);
    ASSERT_EQ(items.size(), 40u);
    struct TCase {
        size_t Index;
        const char* Where;
        const char* Hint;
    };
    const TCase cases[] = {
        {0, "Cot Power>Lord Inut (Chicken)",
         "GRAPH\\obj3d\\interactive\\NPC\\Chicken_base\\CHICKEN_BASE_0025\\CHICKEN_BASE.asl"},
        {2, "Gob>Alotar (King)",
         "GRAPH\\obj3d\\interactive\\NPC\\Goblin_base\\goblin_base_0042\\Goblin_base.asl"},
        {8, "Human>Am Shagar", SampleEntry::Player},
        {9, "Human>Male>Carlo - 1", SampleEntry::Carlo},
        {32, "Human>Female>Tizzy",
         "GRAPH\\obj3d\\interactive\\NPC\\human_base\\human_base_0097\\human_base.asl"},
        {33, "Snake woman>Chinkashh",
         "GRAPH\\obj3d\\interactive\\NPC\\snake_woman_base\\snake_woman_base_0001\\snake_woman_"
         "base.asl"},
        {39, "Troll>Pog (King)", SampleEntry::Pog},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(where[c.Index], c.Where);
        EXPECT_EQ(items[c.Index]->toolTip().toStdString(), c.Hint) << c.Where;
    }
    // In "Human" a separator follows "Am Shagar", then "Male" and "Female".
    QMenu* human = nullptr;
    for (QAction* a : w.mnuTeleport->actions())
        if (a->menu() && a->menu()->title() == "Human") human = a->menu();
    ASSERT_NE(human, nullptr);
    const QList<QAction*> h = human->actions();
    ASSERT_EQ(h.size(), 4);
    EXPECT_EQ(h[0]->text().toStdString(), "Am Shagar");
    EXPECT_TRUE(h[1]->isSeparator());
    EXPECT_EQ(h[2]->menu()->title().toStdString(), "Male");
    EXPECT_EQ(h[3]->menu()->title().toStdString(), "Female");
}

TEST_F(HistoryTest, TeleportJumpsKeepForwardAndMissingScriptsDoNothing) {
    TTestWindow& w = Start();
    w.SelectNode(Node(SampleEntry::Tone));
    Jump(SampleEntry::Script);
    Back();
    ASSERT_EQ(w.NextList().size(), 1u);

    TeleportItem("Alotar (King)")->trigger(); // not in this installation
    EXPECT_EQ(Selected(), SampleEntry::Tone);
    EXPECT_TRUE(w.PredList().empty());
    EXPECT_EQ(w.NextList().size(), 1u);

    TeleportItem("Carlo - 1")->trigger();
    EXPECT_EQ(Selected(), SampleEntry::Carlo);
    EXPECT_TRUE(w.KeepHistory());
    ASSERT_EQ(w.PredList().size(), 1u);
    EXPECT_EQ(w.PredList().front()->Node, Node(SampleEntry::Tone));
    EXPECT_EQ(w.NextList().size(), 1u); // only link navigation empties Forward
    EXPECT_TRUE(ForwardOn());
    Back();
    EXPECT_EQ(Selected(), SampleEntry::Tone);
    EXPECT_EQ(w.NextList().size(), 2u);
}
} // namespace

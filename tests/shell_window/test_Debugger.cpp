// The debugger in the real window: the sample figure's script runs under F9, stops at a
// breakpoint, steps with F8 while its model changes as the commands say; the toolbar's
// pictures follow; Pause, Reset, a tree selection and a close arrive during a run.
#include "WindowFixture.h"

#include "scene/u_OglView.h"
#include "script/u_Script.h"
#include "script/u_ScriptView.h"
#include "tests/support/FtlFixture.h"
#include "tests/support/PakFixture.h"
#include "tests/support/ScriptFixture.h"

#include <QElapsedTimer>
#include <QTimer>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <utility>

namespace {

// The line whose text, trimmed, is Text (-1 when none).
int lineOf(const TScriptObj& S, const std::string& Text) {
    for (int i = 0; i < S.LineCount(); ++i) {
        const std::string& t = S.FLines[size_t(i)].Text;
        const size_t b = t.find_first_not_of(' ');
        if (b != std::string::npos && t.substr(b) == Text) return i;
    }
    return -1;
}

// Rewrites an own line in memory, as the editor does.
void rewrite(TScriptObj& S, const std::string& Old, const std::string& New) {
    const int line = lineOf(S, Old);
    ASSERT_GE(line, 0) << Old;
    S.FLines[size_t(line)].Text = "  " + New;
    S.FormatLine(line, true);
}

// The model's height at rest.
float height(const TScriptObj& S) {
    float lo = 1e9f, hi = -1e9f;
    for (const TModelVertex& v : S.FObj->FVertices) {
        lo = std::min(lo, v.Position.y);
        hi = std::max(hi, v.Position.y);
    }
    return hi - lo;
}

void shot(QWidget& W, const char* Name) {
    if (const char* dir = std::getenv("VORKUL_SHOT_DIR"))
        W.grab().save(QString::fromUtf8(dir) + "/" + Name + ".png");
}

class DebuggerWindowTest : public WindowTest {
protected:
    // The figure's instance script shown, with model commands in place of two own lines.
    TScriptObj& Show(TTestWindow& W) {
        W.resize(1000, 760);
        W.SelectNode(Node(SampleScript::Instance));
        TScriptObj& s = *W.ShownScript();
        rewrite(s, "SET \xA7life 35", "SETSCALE 150");
        rewrite(s, "SET \xA3greeting \"Caf\xE9 \xA7 \xA3 \xE0 bient\xF4t",
                "TWEAK SKIN SAMPLE_CLOTH SAMPLE_SKIN");
        return s;
    }
    void Key(TTestWindow& W, Qt::Key K, Qt::KeyboardModifiers M = {}) {
        QTest::keyClick(W.Memo, K, M);
    }
};

TEST_F(DebuggerWindowTest, BreakpointStepAndTheModel) {
    TTestWindow& w = Start();
    TScriptObj& s = Show(w);
    TScriptView& v = *w.Memo;
    EXPECT_EQ(w.PictureOf(w.imgHeritage), "imgHeritage1");
    EXPECT_EQ(w.PictureOf(w.imgF9), "imgF91");
    EXPECT_EQ(w.PictureOf(w.imgPause), "imgPause3");

    const int scale = lineOf(s, "SETSCALE 150");
    const int skin = lineOf(s, "TWEAK SKIN SAMPLE_CLOTH SAMPLE_SKIN");
    v.SetSelectedRow(s.RowOfLine(scale));
    w.UpdateDebugButtons();
    EXPECT_EQ(w.PictureOf(w.imgF5), "imgF51");
    EXPECT_EQ(w.PictureOf(w.imgF6), "imgF61");
    Key(w, Qt::Key_F5);
    EXPECT_TRUE(s.LineObject(scale)->BreakPoint);
    EXPECT_EQ(w.PictureOf(w.imgF5), "imgF52");

    const float before = height(s);
    v.SetSelectedRow(-1);
    Key(w, Qt::Key_F9); // the view has no caret row now: F9 needs none
    EXPECT_EQ(s.FCurLine, scale);
    EXPECT_EQ(v.SelectedRow(), s.RowOfLine(scale));
    EXPECT_EQ(s.GetVariable("\xA7LIFE"), "20"); // the class's lines ran before
    EXPECT_FLOAT_EQ(s.FObj->FScale, 1.0f);      // not executed yet
    EXPECT_EQ(w.PictureOf(w.imgF9), "imgF91");
    EXPECT_EQ(w.PictureOf(w.imgF6), "imgF62");
    QApplication::processEvents();
    shot(w, "debugger-breakpoint");
    w.nbView->setCurrentIndex(pg3D);
    ASSERT_TRUE(WaitForFrames(*pnlOgl));
    shot(w, "debugger-model-before");
    w.nbView->setCurrentIndex(pgScript);
    EXPECT_EQ(s.FCurLine, scale);

    Key(w, Qt::Key_F8);
    EXPECT_EQ(s.FCurLine, skin);
    EXPECT_FLOAT_EQ(s.FObj->FScale, 1.5f);
    EXPECT_NEAR(height(s), 1.5f * before, 1e-4);
    EXPECT_EQ(s.FObj->TextureName(0), "GRAPH\\OBJ3D\\TEXTURES\\sample_cloth.bmp");
    Key(w, Qt::Key_F8);
    EXPECT_EQ(s.FObj->TextureName(0), "GRAPH\\obj3d\\textures\\SAMPLE_SKIN.bmp");
    EXPECT_EQ(w.PictureOf(w.imgStep), "imgF81");
    QApplication::processEvents();
    shot(w, "debugger-stepped");

    // The 3D page shows the model as the commands left it.
    w.nbView->setCurrentIndex(pg3D);
    ASSERT_TRUE(WaitForFrames(*pnlOgl));
    shot(w, "debugger-model");
    w.nbView->setCurrentIndex(pgScript);

    Key(w, Qt::Key_F9);
    EXPECT_EQ(s.FCurLine, -1);
    EXPECT_EQ(s.GetVariable("\xA3TITLE"), "THE FIGURE");
    // Ctrl+F2 while idle does nothing; the toolbar's reset resets the model.
    Key(w, Qt::Key_F2, Qt::ControlModifier);
    EXPECT_FLOAT_EQ(s.FObj->FScale, 1.5f);
    w.imgF2Click();
    EXPECT_FLOAT_EQ(s.FObj->FScale, 1.0f);
    EXPECT_EQ(s.GetVariable("\xA3TITLE"), "");
    EXPECT_EQ(w.PictureOf(w.imgF2), "imgF21");
    EXPECT_NEAR(height(s), before, 1e-4);
    EXPECT_GT(before, 0);
}

TEST_F(DebuggerWindowTest, HeritageToggleKeepsTheCaretLine) {
    TTestWindow& w = Start();
    TScriptObj& s = Show(w);
    const int scale = lineOf(s, "SETSCALE 150");
    w.Memo->SetSelectedRow(s.RowOfLine(scale));
    w.imgHeritageClick();
    EXPECT_EQ(s.FShowMode, 1);
    EXPECT_EQ(w.PictureOf(w.imgHeritage), "imgHeritage2");
    EXPECT_EQ(s.LineOfRow(w.Memo->SelectedRow()), scale);
    w.imgHeritageClick();
    EXPECT_EQ(w.PictureOf(w.imgHeritage), "imgHeritage1");
    EXPECT_EQ(s.LineOfRow(w.Memo->SelectedRow()), scale);
}

TEST_F(DebuggerWindowTest, AScriptWithoutClassHasNoHeritageToggle) {
    TTestWindow& w = Start();
    w.SelectNode(Node(SampleEntry::Script));
    ASSERT_EQ(w.ShownScript()->FShowMode, 3);
    EXPECT_EQ(w.PictureOf(w.imgHeritage), "imgHeritage3");
    const size_t history = w.Calls.size();
    w.imgHeritageClick();
    EXPECT_EQ(w.ShownScript()->FShowMode, 3);
    EXPECT_EQ(w.Calls.size(), history); // not even the history is cleared
    // Pause while idle does nothing.
    w.imgPauseClick();
    EXPECT_EQ(w.PictureOf(w.imgPause), "imgPause3");
}

// An endless animated run, and what arrives while it runs.
class EndlessRunTest : public DebuggerWindowTest {
protected:
    TScriptObj& ShowEndless(TTestWindow& W) {
        TScriptObj& s = Show(W);
        rewrite(s, "SETSCALE 150", ">>SPIN INC \xA7N 1 GOTO SPIN");
        return s;
    }
    // While the endless run goes on: Arrive once its loop has gone round, Check once it has gone
    // round again after that (so whatever Arrive asked for has met the running loop).
    void WhileRunning(TScriptObj& S, std::function<void()> Arrive, std::function<void()> Check) {
        FArrive = std::move(Arrive);
        FCheck = std::move(Check);
        QObject::connect(&FPoll, &QTimer::timeout, [this, &S] {
            const std::string n = S.GetVariable("\xA7N");
            if (n.empty() || n == FLap) return;
            const bool first = FLap.empty();
            FLap = n;
            if (first) {
                FArrive();
            } else if (FCheck) {
                FPoll.stop();
                std::exchange(FCheck, nullptr)();
            }
        });
        FPoll.start(5);
    }

private:
    QTimer FPoll;
    std::string FLap;
    std::function<void()> FArrive, FCheck;
};

TEST_F(EndlessRunTest, PauseEndsIt) {
    TTestWindow& w = Start();
    TScriptObj& s = ShowEndless(w);
    // Pause once the loop has gone round (the timer fires between two of its lines).
    QTimer poll;
    bool paused = false;
    QObject::connect(&poll, &QTimer::timeout, &w, [&] {
        if (paused || s.GetVariable("\xA7N").empty()) return;
        paused = true;
        EXPECT_EQ(w.PictureOf(w.imgF9), "imgF92");
        EXPECT_EQ(w.PictureOf(w.imgPause), "imgPause1");
        // F9 and F8 meanwhile start nothing and leave the running pictures.
        QTest::keyClick(w.Memo, Qt::Key_F9);
        QTest::keyClick(w.Memo, Qt::Key_F8);
        EXPECT_EQ(w.PictureOf(w.imgF9), "imgF92");
        EXPECT_EQ(w.PictureOf(w.imgStep), "imgF81");
        w.imgPauseClick();
    });
    poll.start(10);
    EXPECT_TRUE(w.RunScript(-1));
    EXPECT_TRUE(paused);
    EXPECT_EQ(s.FCurLine, -1);
    EXPECT_TRUE(s.FEventQueue.empty());
    EXPECT_NE(s.GetVariable("\xA7N"), "");
    EXPECT_EQ(w.PictureOf(w.imgPause), "imgPause3");
}

TEST_F(EndlessRunTest, ATreeSelectionWaitsForTheRunsEnd) {
    TTestWindow& w = Start();
    TScriptObj& s = ShowEndless(w);
    TTreeNode* tone = Node(SampleEntry::Tone);
    WhileRunning(
        s, [&] { w.SelectNode(tone); },
        [&] {
            EXPECT_EQ(w.ShownScript(), &s); // still the running one
            w.imgF2Click();                 // Reset ends the run
        });
    EXPECT_TRUE(w.RunScript(-1));
    EXPECT_EQ(w.SelectedNode(), tone);
    EXPECT_EQ(w.ActivePage(), pgSound);
}

TEST_F(EndlessRunTest, ACloseEndsTheRunThenCloses) {
    TTestWindow& w = Start();
    TScriptObj& s = ShowEndless(w);
    // Closed once the loop has gone round; the window goes soon after, the run ended first.
    QTimer poll;
    QElapsedTimer sinceClose;
    QObject::connect(&poll, &QTimer::timeout, &w, [&] {
        if (sinceClose.isValid()) {
            if (sinceClose.elapsed() > 3000) w.imgF2Click(); // a run left going never ends
            return;
        }
        if (s.GetVariable("\xA7N").empty()) return;
        sinceClose.start();
        w.close();
        EXPECT_TRUE(w.isVisible()); // not while the run is inside the window's code
    });
    poll.start(10);
    w.RunScript(-1);
    poll.stop();
    ASSERT_TRUE(sinceClose.isValid());
    EXPECT_TRUE(WaitFor([&] { return !w.isVisible(); }));
    EXPECT_LT(sinceClose.elapsed(), 500);
    EXPECT_TRUE(Box.Messages.empty());
}

// A double-click on a link while the run goes on follows nothing: the selection, the page
// and the (empty) history stay as they were once the run has ended.
TEST_F(EndlessRunTest, ALinkDuringARunIsRefused) {
    TTestWindow& w = Start();
    TScriptObj& s = ShowEndless(w);
    TScriptView& v = *w.Memo;
    TTreeNode* script = w.SelectedNode();
    const int line = lineOf(s, "SPEAK -p [figure_welcome]");
    ASSERT_GE(line, 0);
    const int row = s.RowOfLine(line);
    v.SetTopRow(std::max(0, row - 3));
    QApplication::processEvents();
    const size_t col = s.FLines[size_t(line)].Text.find("[figure_welcome]");
    const QPoint at(TScriptView::TextLeft + int(col + 1) * v.ColumnWidth() + 2,
                    (row - v.TopRow()) * TScriptView::RowHeight + 8);
    QTimer poll;
    bool clicked = false;
    QObject::connect(&poll, &QTimer::timeout, &w, [&] {
        if (clicked || s.GetVariable("\xA7N").empty()) return;
        clicked = true;
        QTest::mouseDClick(v.viewport(), Qt::LeftButton, {}, at);
        EXPECT_TRUE(w.PredList().empty());
        w.imgPauseClick();
    });
    poll.start(10);
    EXPECT_TRUE(w.RunScript(-1));
    poll.stop();
    ASSERT_TRUE(clicked);
    QApplication::processEvents();
    EXPECT_EQ(w.SelectedNode(), script);
    EXPECT_EQ(w.ActivePage(), pgScript);
    EXPECT_TRUE(w.PredList().empty());
    // Once the run is over the same double-click follows the link.
    QTest::mouseDClick(v.viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(w.ActivePage(), pgSound);
    EXPECT_EQ(w.PredList().size(), 1u);
}

// A script whose model file is damaged (a face names a missing vertex) and which has no
// start-up events, so that the run itself loads the model: F9 shows the error once, and the
// debugger still serves the next script.
TEST_F(DebuggerWindowTest, ADamagedModelEndsTheRunAndTheDebuggerGoesOn) {
    TFtlModel bad = GridModel(1, 1);
    bad.Faces[0].Vertex[2] = 40;
    const std::vector<TPakFixtureEntry> entries = {
        {"GRAPH\\obj3d\\interactive\\ITEMS\\broken\\broken.asl", "// nothing to run\r\n"},
        {"GAME\\GRAPH\\obj3d\\interactive\\ITEMS\\broken\\broken.ftl", BuildFtl(bad)},
    };
    std::ofstream(Game.Folder / "broken.pak", std::ios::binary) << BuildPak(entries, Game.Key);
    TTestWindow& w = Start();
    w.SelectNode(Node("GRAPH\\obj3d\\interactive\\ITEMS\\broken\\broken.asl"));
    const size_t shown = Box.Messages.size(); // showing the model may have said it already
    Key(w, Qt::Key_F9);
    ASSERT_EQ(Box.Messages.size(), shown + 1);
    EXPECT_NE(Box.Messages.back().find("missing vertex"), std::string::npos) << Box.Messages.back();
    EXPECT_EQ(w.PictureOf(w.imgF9), "imgF91");
    EXPECT_EQ(w.PictureOf(w.imgPause), "imgPause3");
    EXPECT_FALSE(w.ShownScript()->Running());
    EXPECT_EQ(w.ShownScript()->FCurLine, -1);

    // The sample figure's script: F9 runs it to the end, F8 then starts a step.
    TScriptObj& s = Show(w);
    Key(w, Qt::Key_F9);
    EXPECT_EQ(s.GetVariable("\xA3TITLE"), "THE FIGURE");
    EXPECT_EQ(s.FCurLine, -1);
    Key(w, Qt::Key_F8);
    EXPECT_GE(s.FCurLine, 0);
    EXPECT_EQ(w.PictureOf(w.imgStep), "imgF81");
    EXPECT_EQ(Box.Messages.size(), shown + 1);
    QApplication::processEvents();
    shot(w, "debugger-after-damaged-model");
}

} // namespace

// The sample level's objects with scripts of their own (loose copies over the archive's): the
// load runs their start-up events, ATTACH joins their models, and the 3D page hands the
// chosen object's script to the Script page, its debugger and its links.
#include "WindowFixture.h"

#include "scene/u_Camera.h"
#include "scene/u_Level.h"
#include "scene/u_OglView.h"
#include "script/u_Script.h"
#include "script/u_ScriptView.h"
#include "tests/support/FtlFixture.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

const char* const Crate = "SAMPLE_CRATE_0001";
const char* const Lantern = "SAMPLE_LANTERN_0003";

// The crate grows, counts its runs, names an animation and the lantern; the lantern hangs
// the crate, whose own ATTACH of the lantern closes a cycle.
const char* const CrateScript = "ON INIT {\r\n"
                                "  SETSCALE 200\r\n"
                                "  INC \xA7runs 1\r\n"
                                "  LOADANIM WAIT \"sample_wait\"\r\n"
                                "  ATTACH SAMPLE_LANTERN_0003 HOOK SELF HOOK\r\n"
                                "  ACCEPT\r\n"
                                "}\r\n"
                                "ON CUSTOM {\r\n"
                                "  SENDEVENT CUSTOM \"SAMPLE_LANTERN_0003\" \"\"\r\n"
                                "  ACCEPT\r\n"
                                "}\r\n";
const char* const LanternScript = "ON INIT {\r\n"
                                  "  ATTACH SAMPLE_CRATE_0001 HOOK SELF HOOK\r\n"
                                  "  ACCEPT\r\n"
                                  "}\r\n";

void write(const fs::path& File, const std::string& Bytes) {
    fs::create_directories(File.parent_path());
    std::ofstream(File, std::ios::binary) << Bytes;
}

// A square of four quads with an action point at a corner.
std::string hookModel() {
    TFtlModel m = GridModel(2, 2);
    for (TFtlVertex& v : m.Vertices) v.X *= 0.3f, v.Y *= 0.3f;
    m.Actions = {{"hook", 0}};
    return BuildFtl(m);
}

int lineOf(const TScriptObj& S, const std::string& Text) {
    for (int i = 0; i < S.LineCount(); ++i)
        if (S.FLines[size_t(i)].Text.find(Text) != std::string::npos) return i;
    return -1;
}

class LevelScriptsTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        const fs::path items = Game.Folder / "GRAPH" / "OBJ3D" / "INTERACTIVE" / "ITEMS";
        write(items / "SAMPLE_CRATE" / "SAMPLE_CRATE_0001" / "sample_crate.asl", CrateScript);
        write(items / "SAMPLE_LANTERN" / "sample_lantern.asl", LanternScript);
        const fs::path models = Game.Folder / "GAME" / "GRAPH" / "OBJ3D" / "INTERACTIVE" / "ITEMS";
        write(models / "SAMPLE_CRATE" / "SAMPLE_CRATE.FTL", hookModel());
        write(models / "SAMPLE_LANTERN" / "SAMPLE_LANTERN.FTL", hookModel());
    }
    // The window on the level.
    TTestWindow& StartLevel() {
        TTestWindow& w = Start();
        w.resize(1000, 760);
        w.SelectNode(Node(SampleEntry::LevelDlf));
        EXPECT_TRUE(Box.Messages.empty()) << Box.Messages[0];
        EXPECT_EQ(w.ActivePage(), pg3D);
        EXPECT_TRUE(w.Level()->FLoaded);
        return w;
    }
    TScriptObj* Object(TTestWindow& W, const char* Name) {
        auto* o = dynamic_cast<TScriptObj*>(W.Level()->FindObject(Name));
        EXPECT_NE(o, nullptr) << Name;
        return o;
    }
    // Where the lantern's quoted name lies on the view showing the crate's script from its top.
    QPoint LanternName(TTestWindow& W, TScriptObj& CrateScript) {
        TScriptView& v = *W.Memo;
        const int line = lineOf(CrateScript, "\"SAMPLE_LANTERN_0003\"");
        const int row = CrateScript.RowOfLine(line);
        EXPECT_GE(row, 0);
        v.SetTopRow(0);
        const size_t col = CrateScript.FLines[size_t(std::max(line, 0))].Text.find(Lantern);
        return QPoint(TScriptView::TextLeft + int(col + 1) * v.ColumnWidth() + 2,
                      (row - v.TopRow()) * TScriptView::RowHeight + 8);
    }
    // The camera half a unit in front of the object's place, as choosing it aims it.
    void AimAt(TTestWindow& W, const TScriptObj& Object) {
        const TVector3 p = W.Level()->FDlfObjects[size_t(Object.FLevelIndex)].Position;
        Camera->LookAt({p.x, p.y, p.z - 0.5f}, p, {0, -1, 0});
    }
    // Chooses an object in the 3D page's list, as the user does.
    void Choose(TTestWindow& W, const char* Name) {
        W.cbObjLevel->setCurrentIndex(W.cbObjLevel->findText(Name));
        W.cbObjLevelChange();
    }
};

TEST_F(LevelScriptsTest, TheLoadRunsEachObjectsScript) {
    TTestWindow& w = StartLevel();
    TScriptObj* crate = Object(w, Crate);
    TScriptObj* lantern = Object(w, Lantern);
    ASSERT_TRUE(crate && lantern);
    for (TScriptObj* o : {crate, lantern}) {
        EXPECT_TRUE(o->FInitialised);
        EXPECT_FALSE(o->FInitialising);
        EXPECT_TRUE(o->FObj->FLoaded);
    }
    EXPECT_GE(lineOf(*crate, "SETSCALE 200"), 0);
    EXPECT_GE(lineOf(*lantern, "ATTACH SAMPLE_CRATE_0001"), 0);
    // The start-up events ran once, silently.
    EXPECT_EQ(crate->GetVariable("\xA7RUNS"), "1");
    EXPECT_FLOAT_EQ(crate->FObj->FScale, 2.0f);
    EXPECT_FLOAT_EQ(lantern->FObj->FScale, 1.0f);
}

// The lantern's run comes first and hangs the crate; the crate's ATTACH of the lantern (whose
// run is in progress then) does nothing, so the cycle ends.
TEST_F(LevelScriptsTest, AttachJoinsTwoLevelObjectsAndACycleEnds) {
    TTestWindow& w = StartLevel();
    TScriptObj* crate = Object(w, Crate);
    TScriptObj* lantern = Object(w, Lantern);
    ASSERT_TRUE(crate && lantern);
    ASSERT_EQ(lantern->FObj->FAttachments.size(), 1u);
    EXPECT_EQ(lantern->FObj->FAttachments[0]->FObject, crate->FObj.get());
    EXPECT_EQ(lantern->FObj->FAttachments[0]->FScript, crate);
    EXPECT_TRUE(crate->FObj->FAttached);
    EXPECT_EQ(crate->FObj->FHostScript, lantern);
    EXPECT_TRUE(crate->FObj->FAttachments.empty());
    EXPECT_FALSE(lantern->FObj->FAttached);
    // Frames are drawn with the attachment, and the level unloads cleanly.
    ASSERT_TRUE(WaitForFrames(*pnlOgl, 2));
    if (const char* shot = std::getenv("VORKUL_LEVEL_SCRIPT_SHOT"))
        QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromUtf8(shot) + "-3d.png");
    w.SelectNode(Node("GRAPH"));
    EXPECT_TRUE(w.Level()->FObjects.empty());
}

TEST_F(LevelScriptsTest, AChosenObjectsScriptTakesTheScriptPage) {
    TTestWindow& w = StartLevel();
    TScriptObj* crate = Object(w, Crate);
    ASSERT_TRUE(crate);
    crate->FCurLine = 3; // as a run might leave it
    w.Calls.clear();
    Choose(w, Crate);
    // The view was emptied before the script changed.
    EXPECT_NE(std::find(w.Calls.begin(), w.Calls.end(), "ClearScriptRows"), w.Calls.end());
    EXPECT_EQ(w.ShownScript(), crate);
    EXPECT_TRUE(w.TabVisible(pgScript));
    EXPECT_EQ(crate->FMemo, w.Memo);
    EXPECT_EQ(crate->FCurLine, -1);
    EXPECT_EQ(w.Memo->Script(), crate);
    std::vector<std::string> own;
    crate->GetOwnLines(own);
    EXPECT_EQ(w.Memo->RowCount(), int(own.size()));
    // Formatted for display: the quoted name is a token of its line.
    const TASL_Ligne* line = crate->LineObject(lineOf(*crate, "SENDEVENT CUSTOM"));
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->Items.empty());
    w.nbView->setCurrentIndex(pgScript);
    ASSERT_TRUE(WaitForRepaint(*w.Memo->viewport()));
    if (const char* shot = std::getenv("VORKUL_LEVEL_SCRIPT_SHOT"))
        QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromUtf8(shot) +
                                                             "-script.png");

    // The other object: its script replaces the first.
    Choose(w, Lantern);
    EXPECT_EQ(w.ShownScript(), Object(w, Lantern));
    EXPECT_EQ(w.Memo->Script(), Object(w, Lantern));
    EXPECT_EQ(w.Memo->RowCount(), Object(w, Lantern)->LineCount());
}

// F9 and F8 on the 3D page reach the debugger of the chosen object's script; LOADANIM on the
// shown model lists the animation once.
TEST_F(LevelScriptsTest, TheThreeDPageRunsAndStepsTheChosenScript) {
    TTestWindow& w = StartLevel();
    TScriptObj* crate = Object(w, Crate);
    ASSERT_TRUE(crate);
    Choose(w, Crate);
    ASSERT_EQ(w.ActivePage(), pg3D);
    ASSERT_TRUE(w.TabVisible(pgScript));
    w.cbAnimation->clear();
    crate->SetVariable("\xA7RUNS", "99");
    pnlOgl->setFocus();
    QTest::keyClick(pnlOgl, Qt::Key_F9);
    EXPECT_NE(crate->GetVariable("\xA7RUNS"), "99");
    EXPECT_EQ(crate->FCurLine, -1); // silent: to the end
    EXPECT_EQ(w.cbAnimation->findText("WAIT", Qt::MatchFixedString) >= 0, true);
    QTest::keyClick(pnlOgl, Qt::Key_F9);
    int waits = 0;
    for (int i = 0; i < w.cbAnimation->count(); ++i)
        waits += w.cbAnimation->itemText(i).compare("WAIT", Qt::CaseInsensitive) == 0;
    EXPECT_EQ(waits, 1);

    // F8 steps: the run stops at its first line.
    QTest::keyClick(pnlOgl, Qt::Key_F8);
    EXPECT_GE(crate->FCurLine, 0);
    QTest::keyClick(pnlOgl, Qt::Key_F8);
    EXPECT_GE(crate->FCurLine, 0);
    EXPECT_EQ(w.ActivePage(), pg3D);
}

// A double-click on the lantern's quoted name in the crate's script chooses the lantern on the
// 3D page, and its script becomes the shown one.
TEST_F(LevelScriptsTest, AQuotedObjectNameLinksToThatObject) {
    TTestWindow& w = StartLevel();
    TScriptObj* crate = Object(w, Crate);
    TScriptObj* lantern = Object(w, Lantern);
    ASSERT_TRUE(crate && lantern);
    Choose(w, Crate);
    w.nbView->setCurrentIndex(pgScript);
    QApplication::processEvents();
    TScriptView& v = *w.Memo;
    QTest::mouseDClick(v.viewport(), Qt::LeftButton, {}, LanternName(w, *crate));
    EXPECT_EQ(w.ActivePage(), pg3D);
    EXPECT_EQ(w.cbObjLevel->currentText().toStdString(), Lantern);
    EXPECT_EQ(w.ShownScript(), lantern);
    EXPECT_EQ(w.Memo->Script(), lantern);
    EXPECT_TRUE(lantern->FObj->FSelected);
    EXPECT_FALSE(crate->FObj->FSelected);
}

// While the crate's script runs an endless loop, neither the object list nor a link in the
// script changes the shown object, and no history entry is made; Pause then ends the run.
TEST_F(LevelScriptsTest, DuringARunTheShownObjectStays) {
    TTestWindow& w = StartLevel();
    TScriptObj* crate = Object(w, Crate);
    TScriptObj* lantern = Object(w, Lantern);
    ASSERT_TRUE(crate && lantern);
    Choose(w, Crate);
    const int counter = lineOf(*crate, "INC \xA7runs 1");
    ASSERT_GE(counter, 0);
    crate->FLines[size_t(counter)].Text = "  >>SPIN INC \xA7runs 1 GOTO SPIN";
    crate->FormatLine(counter, true);
    w.nbView->setCurrentIndex(pgScript);
    QApplication::processEvents();
    TScriptView& v = *w.Memo;
    const QPoint at = LanternName(w, *crate);

    QTimer poll;
    int ticks = 0;
    bool tried = false;
    QObject::connect(&poll, &QTimer::timeout, &w, [&] {
        if (++ticks > 300) crate->ResetExecution(); // a run left going would never end
        if (tried || crate->GetVariable("\xA7RUNS").empty()) return;
        tried = true;
        Choose(w, Lantern);
        EXPECT_EQ(w.ShownScript(), crate);
        EXPECT_EQ(w.cbObjLevel->currentText().toStdString(), Crate);
        QTest::mouseDClick(v.viewport(), Qt::LeftButton, {}, at);
        EXPECT_EQ(w.ShownScript(), crate);
        EXPECT_EQ(w.ActivePage(), pgScript);
        EXPECT_TRUE(w.PredList().empty());
        AimAt(w, *lantern);
        EXPECT_TRUE(w.PickAt(pnlOgl->width() / 2, pnlOgl->height() / 2));
        EXPECT_EQ(w.ShownScript(), crate);
        w.imgPauseClick();
    });
    poll.start(10);
    EXPECT_TRUE(w.RunScript(-1));
    poll.stop();
    EXPECT_TRUE(tried);
    EXPECT_LE(ticks, 300); // Pause ended it
    EXPECT_EQ(w.ShownScript(), crate);
    EXPECT_EQ(crate->FCurLine, -1);
    EXPECT_FALSE(crate->Running());
    EXPECT_TRUE(crate->FObj->FSelected);
    EXPECT_FALSE(lantern->FObj->FSelected);
    EXPECT_TRUE(w.PredList().empty());
    EXPECT_TRUE(Box.Messages.empty());
    // The run over, the same pick chooses the lantern.
    AimAt(w, *lantern);
    EXPECT_TRUE(w.PickAt(pnlOgl->width() / 2, pnlOgl->height() / 2));
    EXPECT_EQ(w.ShownScript(), lantern);
}

} // namespace

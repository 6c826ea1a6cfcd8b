// The debugger's runs and steps: key sequences (F9 run, F8 step, F4 run to a line, F5
// breakpoint, F6 current line, Reset, Pause) and what they leave; Pause, Reset, a new script
// and the object's end in the middle of an animated run, through an injected event pump.
#include "ScriptTree.h"

#include "tests/support/FtlFixture.h"

#include <sstream>

namespace {

// The view: a row count and a caret row.
class TFakeMemo : public IScriptMemo {
public:
    void SetRowCount(int Count) override { Rows = Count; }
    int RowCount() const override { return Rows; }
    int SelectedRow() const override { return Selected; }
    void SetSelectedRow(int Row) override { Selected = Row; }
    int ColumnWidth() const override { return 7; }
    void Repaint() override { ++Repaints; }
    int Rows = 0, Selected = -1, Repaints = 0;
};

const char* const Events = "ON LOAD {\n"    // 0
                           " INC #L 1\n"    // 1
                           "}\n"            // 2
                           "ON INIT {\n"    // 3
                           " INC #I 1\n"    // 4
                           " INC #J 1\n"    // 5
                           "}\n"            // 6
                           "ON INITEND {\n" // 7
                           " INC #E 1\n"    // 8
                           "}\n";           // 9

const char* const Refusing =
    "ON LOAD {\n REFUSE\n}\nON INIT {\n INC #I 1\n}\nON INITEND {\n INC #E 1\n}\n";

// Lines reached by a jump: GOTO (3), GOSUB (13), a false IF without ELSE (6), a false IF to
// its ELSE (8) and a true IF's ELSE over its part (11).
const char* const Jumps = "ON INIT {\n"              // 0
                          " GOTO A\n"                // 1
                          " INC #X 1\n"              // 2
                          ">>A\n"                    // 3
                          " GOSUB S\n"               // 4
                          " IF (#Z == 1) INC #Y 1\n" // 5
                          " INC #F 1\n"              // 6
                          " IF (#Z == 1) INC #Y 1\n" // 7
                          " ELSE INC #V 1\n"         // 8
                          " IF (#Z == 0) INC #T 1\n" // 9
                          " ELSE INC #U 1\n"         // 10
                          " INC #G 1\n"              // 11
                          " ACCEPT\n"                // 12
                          ">>S\n"                    // 13
                          " RETURN\n"                // 14
                          "}\n";                     // 15

const char* const Inherits =
    "ON INIT {\n INC #O 1\n INC #P 1\n}\n";            // merged: own 0, inherited 1, own 2 to 4
const char* const Class = "ON INIT {\n INC #C 1\n}\n"; // its body comes first

class DebuggerTest : public ScriptTreeTest {
protected:
    void SetUp() override {
        ScriptTreeTest::SetUp();
        FSavedPump = ScriptEventPump;
        Script.FMemo = &Memo;
    }
    void TearDown() override {
        ScriptEventPump = FSavedPump;
        ScriptTreeTest::TearDown();
    }
    void Load(const char* Own, const char* Inherited = nullptr) {
        if (Inherited) Add("G\\k\\k.asl", ToCrLf(Inherited));
        TTreeNode* n = Add(Inherited ? "G\\k\\i\\k.asl" : "G\\s.asl", ToCrLf(Own));
        Script.LoadScript(n, nullptr, true, false);
    }
    // Keys: F9, F8, F4:line, F5:line, F6:line, R (reset), P (pause); the caret goes to the
    // line's row first. Returns the results of the runs, "T" or "F" each.
    std::string Press(const std::string& Keys) {
        std::istringstream in(Keys);
        std::string key, runs;
        while (in >> key) {
            const size_t colon = key.find(':');
            const int line = colon == std::string::npos ? -1 : std::stoi(key.substr(colon + 1));
            const std::string k = key.substr(0, colon);
            if (line >= 0) Memo.Selected = Script.RowOfLine(line);
            if (k == "F9")
                runs += Script.Run(-1, true) ? "T" : "F";
            else if (k == "F8")
                Script.StepLine();
            else if (k == "F4")
                runs += Script.Run(Script.LineOfRow(Memo.Selected), true) ? "T" : "F";
            else if (k == "F5") {
                TASL_Ligne* l = Script.LineObject(line);
                l->BreakPoint = HoldsCode(Script.FLines[size_t(line)].Text) && !l->BreakPoint;
            } else if (k == "F6")
                Script.SetCursorHere();
            else if (k == "R")
                Script.ResetExecution();
            else if (k == "P")
                Script.PauseExecution();
        }
        return runs;
    }
    TFakeMemo Memo;
    std::function<void()> FSavedPump;
};

struct TScenario {
    const char* Own;
    const char* Inherited;
    const char* Keys;
    const char* Runs; // each run's result
    const char* Vars; // what the events did
    int CurLine;      // afterwards
    int SelectedLine; // the line of the caret row afterwards (-1 none)
};

const TScenario Scenarios[] = {
    {Events, nullptr, "F9", "T", "#E=1;#I=1;#J=1;#L=1", -1, -1},
    // A breakpoint stops before its line; F9 goes on; the run-to line is replaced by none.
    {Events, nullptr, "F5:4 F9", "F", "#L=1", 4, 4},
    {Events, nullptr, "F5:4 F9 F9", "FT", "#E=1;#I=1;#J=1;#L=1", -1, -1},
    {Events, nullptr, "F5:4 F9 F4:8", "FF", "#I=1;#J=1;#L=1", 8, 8},
    {Events, nullptr, "F5:4 F9 F4:8 F9", "FFT", "#E=1;#I=1;#J=1;#L=1", -1, -1},
    {Events, nullptr, "F4:5", "F", "#I=1;#L=1", 5, 5},
    // F8 from idle selects the first header; then one line a step; an event's end makes the
    // next header current in the same step.
    {Events, nullptr, "F8", "", "", 0, 0},
    {Events, nullptr, "F8 F8", "", "", 1, 1},
    {Events, nullptr, "F8 F8 F8", "", "#L=1", 2, 2},
    {Events, nullptr, "F8 F8 F8 F8", "", "#L=1", 3, 3},
    {Events, nullptr, "F5:4 F8 F8 F8 F8 F8", "", "#L=1", 4, 4}, // steps ignore breakpoints
    // F6 makes a code line current; F8 executes it without an event.
    {Events, nullptr, "F6:5 F8", "", "#J=1", 6, 6},
    // Continuing from there: the queue is as it was (empty), and the event's "}" comes at
    // depth 0, which ends it.
    {Events, nullptr, "F6:4 F9", "T", "#I=1;#J=1", -1, -1},
    // REFUSE: a run drops the next event, a step goes on with it.
    {Refusing, nullptr, "F9", "T", "#E=1", -1, -1},
    {Refusing, nullptr, "F8 F8 F8", "", "", 3, 3},
    {Refusing, nullptr, "F8 F8 F8 F8 F8", "", "#I=1", 5, 5},
    // Reset from a pause, Pause from a pause: idle, the queue and the stacks empty.
    {Events, nullptr, "F5:4 F9 R", "F", "", -1, 4},
    {Events, nullptr, "F4:4 P F9", "FT", "#E=1;#I=1;#J=1;#L=1", -1, -1},
    {Events, nullptr, "P", "", "", -1, -1},
    // A breakpoint on a jump's target stops the run there, whatever the jump.
    {Jumps, nullptr, "F9", "T", "#F=1;#G=1;#T=1;#V=1", -1, -1},
    {Jumps, nullptr, "F5:3 F9", "F", "", 3, 3},
    {Jumps, nullptr, "F5:13 F9", "F", "", 13, 13},
    {Jumps, nullptr, "F5:6 F9", "F", "", 6, 6},
    {Jumps, nullptr, "F5:8 F9", "F", "#F=1", 8, 8},
    {Jumps, nullptr, "F5:11 F9", "F", "#F=1;#T=1;#V=1", 11, 11},
    {Jumps, nullptr, "F5:11 F9 F9", "FT", "#F=1;#G=1;#T=1;#V=1", -1, -1},
    // A hidden inherited line runs within the step that leaves the line before it.
    {Inherits, Class, "F8 F8", "", "#C=1", 2, 2},
    {Inherits, Class, "F8 F8 F8", "", "#C=1;#O=1", 3, 3},
};

class DebuggerScenario : public DebuggerTest, public ::testing::WithParamInterface<TScenario> {};

TEST_P(DebuggerScenario, Keys) {
    const TScenario& c = GetParam();
    Load(c.Own, c.Inherited);
    EXPECT_EQ(Press(c.Keys), c.Runs);
    EXPECT_EQ(Vars(), c.Vars);
    EXPECT_EQ(Script.FCurLine, c.CurLine);
    EXPECT_EQ(Script.LineOfRow(Memo.Selected), c.SelectedLine);
    EXPECT_FALSE(Script.Running());
}

INSTANTIATE_TEST_SUITE_P(Keys, DebuggerScenario, ::testing::ValuesIn(Scenarios));

// ---- events processed in the middle of an animated run ----

TEST_F(DebuggerTest, PauseEndsTheRun) {
    Load(Events);
    int pumps = 0;
    ScriptEventPump = [&] {
        if (++pumps == 3) Script.PauseExecution(); // before line 4
    };
    EXPECT_TRUE(Script.Run(-1, true));
    EXPECT_EQ(Vars(), "#L=1");
    EXPECT_EQ(Script.FCurLine, -1);
    EXPECT_TRUE(Script.FEventQueue.empty());
    EXPECT_FALSE(Script.Running());
}

TEST_F(DebuggerTest, ResetEndsTheRun) {
    Load(Events);
    int pumps = 0;
    ScriptEventPump = [&] {
        if (++pumps == 5) Script.ResetExecution();
    };
    EXPECT_TRUE(Script.Run(-1, true));
    EXPECT_EQ(Vars(), "");
    EXPECT_EQ(Script.FCurLine, -1);
    EXPECT_TRUE(Script.FEventQueue.empty());
    EXPECT_FALSE(Script.Running());
    // Nothing is left of it: the next run starts afresh.
    ScriptEventPump = nullptr;
    EXPECT_TRUE(Script.Run(-1, true));
    EXPECT_EQ(Vars(), "#E=1;#I=1;#J=1;#L=1");
}

TEST_F(DebuggerTest, NoSecondRunOrStepInsideARun) {
    Load(Events);
    int pumps = 0;
    ScriptEventPump = [&] {
        if (++pumps != 2) return;
        EXPECT_TRUE(Script.Run(-1, true));
        Script.StepLine();
    };
    EXPECT_TRUE(Script.Run(-1, true));
    EXPECT_EQ(Vars(), "#E=1;#I=1;#J=1;#L=1");
}

TEST_F(DebuggerTest, ANewScriptEndsTheRun) {
    // What a tree selection does to the shown object: another script is loaded into it.
    Load(Events);
    TTreeNode* other = Add("G\\t.asl", ToCrLf("ON INIT {\n INC #T 1\n}\n"));
    int pumps = 0;
    ScriptEventPump = [&] {
        if (++pumps == 3) Script.LoadScript(other, nullptr, true, false);
    };
    EXPECT_TRUE(Script.Run(-1, true));
    EXPECT_EQ(Script.FCurLine, -1);
    EXPECT_EQ(Script.GetVariable("#T"), "");
    EXPECT_FALSE(Script.Running());
}

TEST_F(DebuggerTest, TheObjectFreedInARunIsNotTouched) {
    // What closing the window or unloading the level does: the object goes during the run.
    for (int at = 1; at <= 8; ++at) {
        auto* s = new TScriptObj;
        s->FTree = &Tree;
        s->LoadScript(Add("G\\s.asl", ToCrLf(Events)), nullptr, false, false);
        int pumps = 0;
        ScriptEventPump = [&] {
            if (++pumps == at) delete s;
        };
        EXPECT_TRUE(s->Run(-1, true)) << at;
        // Steps too.
        s = new TScriptObj;
        s->FTree = &Tree;
        s->LoadScript(Add("G\\s.asl", ToCrLf(Events)), nullptr, false, false);
        ScriptEventPump = nullptr;
        s->StepLine();
        s->StepLine();
        pumps = 0;
        ScriptEventPump = [&] {
            if (++pumps == 1) delete s;
        };
        s->StepLine();
        ScriptEventPump = nullptr;
    }
}

// ---- errors outside the lines' own guard ----

// A one-face model; with Third at 5 its face names a missing vertex, which the reader refuses.
std::string ftl(uint16_t Third) {
    TFtlModel m;
    m.Vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    m.Faces = {{{0, 1, Third}, 0}};
    m.Textures = {"GRAPH\\OBJ3D\\TEXTURES\\A.BMP"};
    return BuildFtl(m);
}
const uint16_t Sound = 2, Damaged = 5;

struct TDamageCase {
    const char* Name;
    const char* Own;
    bool LoadedFirst;  // the model was loaded before its file went bad (the reset reloads it)
    const char* Key;   // F9 (animated run), F9s (silent run) or F8
    const char* After; // the variables of a run once the file is sound again
};

const TDamageCase DamageCases[] = {
    {"ResetOfARun", Events, true, "F9", "#E=1;#I=1;#J=1;#L=1"},
    {"ResetOfASilentRun", Events, true, "F9s", "#E=1;#I=1;#J=1;#L=1"},
    {"ResetOfAFirstStep", Events, true, "F8", "#E=1;#I=1;#J=1;#L=1"},
    {"LoadAfterASilentEvent", Events, false, "F9s", "#E=1;#I=1;#J=1;#L=1"},
    {"LoadOfAScriptWithoutEvents", "// no events here\n", false, "F9", ""},
};

class DebuggerDamage : public DebuggerTest, public ::testing::WithParamInterface<TDamageCase> {
protected:
    void SetUp() override {
        DebuggerTest::SetUp();
        FSavedModel = ModelNodeReader;
        ModelNodeReader = ScriptNodeReader; // the model's bytes from the same table
    }
    void TearDown() override {
        ModelNodeReader = FSavedModel;
        DebuggerTest::TearDown();
    }
    TNodeReader FSavedModel;
};

TEST_P(DebuggerDamage, TheRunEndsAndTheNextOneWorks) {
    const TDamageCase& c = GetParam();
    TTreeNode* model = Add("GAME\\G\\s.ftl", ftl(Sound));
    Load(c.Own);
    if (c.LoadedFirst) {
        ASSERT_TRUE(Script.LoadMesh());
    }
    Bytes[model] = ftl(Damaged);
    const std::string key = c.Key;
    EXPECT_THROW(key == "F8" ? Script.StepLine() : (void)Script.Run(-1, key == "F9"),
                 std::exception);
    EXPECT_FALSE(Script.Running());
    EXPECT_EQ(Script.FCurLine, -1);
    EXPECT_TRUE(Script.FEventQueue.empty());
    // Nothing is left of it: with the file mended, a run starts afresh, ends and loads it.
    Bytes[model] = ftl(Sound);
    EXPECT_TRUE(Script.Run(-1, false));
    EXPECT_EQ(Vars(), c.After);
    EXPECT_TRUE(Script.FObj->FLoaded);
    EXPECT_FALSE(Script.Running());
}

INSTANTIATE_TEST_SUITE_P(Models, DebuggerDamage, ::testing::ValuesIn(DamageCases),
                         [](const ::testing::TestParamInfo<TDamageCase>& i) {
                             return std::string(i.param.Name);
                         });

} // namespace

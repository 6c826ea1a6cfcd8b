// The interpreter: small scripts run silently, then their variables, current line and last
// event; the arithmetic and SET commands; labels, events, line shifts, budgets and cycles.
#include "ScriptTree.h"

#include "archive/u_UtilText.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

// Gives the tests one way to load a script for a silent run. The tree, the byte table and the
// Script object come from ScriptTreeTest, whose reader serves whatever text Load has stored, so no
// files are needed.
class InterpreterTest : public ScriptTreeTest {
protected:
    // Loads Own (with Inherited as its class script when given) for running.
    void Load(const char* Own, const char* Inherited = nullptr) {
        // The paths decide the inheritance: the class script is k.asl directly in folder k, and
        // the own script is a k.asl one folder deeper. It has to be in the tree before LoadScript
        // runs, since the merge happens during loading. A script loaded alone goes to G\s.asl,
        // where there is no class script to merge.
        if (Inherited) Add("G\\k\\k.asl", ToCrLf(Inherited));
        // Add reuses folders but asks for a new file node on every call, so a test may call Load
        // repeatedly. The new node itself is passed on, which makes the latest text the loaded one
        // even though earlier entries have the same path.
        TTreeNode* n = Add(Inherited ? "G\\k\\i\\k.asl" : "G\\s.asl", ToCrLf(Own));
        Script.LoadScript(n, nullptr, false, false);
    }
};

struct TRunCase {
    // Describes the case to a reader of the table; the test itself is named by its index.
    const char* Name;
    const char* Own;
    const char* Inherited; // or none
    // Must be written in the order Vars() yields: whole "NAME=value" entries sorted by byte and
    // joined with ";". So "#" names come before "$" names, and names starting with \xA3 or \xA7
    // come last. Variables that must stay unset are checked too, because an extra entry changes
    // the string.
    const char* Vars;      // after Run(-1, false)
    // The last event that was found and started, not the last one queued: a script with only ON
    // INIT ends with INIT, although INITEND follows it in the start-up order.
    const char* Event;     // FEventName after the run
};

// Every script runs its start-up events to the end; the object is idle afterwards.
const TRunCase RunCases[] = {
    {"event order LOAD INIT INITEND",
     "ON INITEND {\n SET $O E\n}\nON INIT {\n SET $O I\n}\nON LOAD {\n SET #L 1\n}", nullptr,
     "#L=1;$O=E", "INITEND"},
    {"unset numeric variable is 0, the event goes on",
     "ON INIT {\n IF (\xA7"
     "A == 1) SET \xA7"
     "B 2\n SET \xA7"
     "C 3\n}",
     nullptr,
     "\xA7"
     "C=3",
     "INIT"},
    {"inline IF true",
     "ON INIT {\n SET \xA7"
     "A 1\n IF (\xA7"
     "A == 1) SET \xA7"
     "B 2\n}",
     nullptr,
     "\xA7"
     "A=1;\xA7"
     "B=2",
     "INIT"},
    {"quoted and comma literals compare as numbers",
     "ON INIT {\n SET #A 1\n IF (#A == \"1\") SET #X 1\n IF (#A == 1,0) SET #Y 1\n"
     " IF (#A == 1.0) SET #Z 1\n}",
     nullptr, "#A=1;#X=1;#Y=1;#Z=1", "INIT"},
    {"text variables compare as text; unset is the empty text (mend)",
     "ON INIT {\n SET $NAME X\n IF ($NAME == \"X\") SET #T 1\n IF ($U == \"\") SET #E 1\n"
     " IF ($NAME == \"x\") SET #F 1\n}",
     nullptr, "#E=1;#F=1;#T=1;$NAME=X", "INIT"}, // the line is upper-cased first
    {"a quoted and an unquoted text compare without their quotes",
     "ON INIT {\n IF (\"X\" == X) SET #Q 1\n IF (X != \"X\") SET #N 1\n}", nullptr, "#Q=1", "INIT"},
    {"a lone minus is no number (mend)", "ON INIT {\n IF (- == -) SET #M 1\n SET #N 1\n}", nullptr,
     "#M=1;#N=1", "INIT"},
    {"unknown operator: false without converting (mend)",
     "ON INIT {\n IF (1-2 ~~ 3) SET #Q 1\n SET #R 1\n}", nullptr, "#R=1", "INIT"},
    {"a minus between digits does not convert: the event ends",
     "ON INIT {\n IF (1-2 == 3) SET #X 1\n SET #Y 1\n}\nON INITEND {\n SET #E 1\n}", nullptr,
     "#E=1", "INITEND"},
    {"ISGROUP after SETGROUP, only for SELF",
     "ON INIT {\n SET_GROUP DOOR\n IF (SELF ISGROUP door) SET #G 1\n IF (X ISGROUP DOOR) SET #H 1\n"
     " IF (SELF !ISGROUP KEY) SET #K 1\n SETGROUP -R DOOR\n IF (SELF ISGROUP DOOR) SET #L 1\n}",
     nullptr, "#G=1;#K=1", "INIT"},
    {"ISCLASS ISIN ISTYPE ISELEMENT",
     "ON INIT {\n SETOBJECTTYPE WEAPON\n IF (\"GOBLIN_BASE\" ISCLASS GOBLIN) SET #C 1\n"
     " IF (GOB ISIN \"GOBLIN\") SET #I 1\n IF (SELF ISTYPE WEAPON) SET #T 1\n"
     " IF (A ISELEMENT A) SET #X 1\n SETOBJECTTYPE -R WEAPON\n IF (SELF ISTYPE WEAPON) SET #U 1\n}",
     nullptr, "#C=1;#I=1;#T=1", "INIT"},
    {"each comparison at its edge, as numbers and as text",
     "ON INIT {\n IF (2 > 1) SET #A 1\n IF (1 > 1) SET #B 1\n IF (1 >= 1) SET #C 1\n"
     " IF (0 >= 1) SET #D 1\n IF (1 <= 1) SET #E 1\n IF (2 <= 1) SET #F 1\n"
     " IF (1 <> 2) SET #G 1\n IF (1 <> 1) SET #H 1\n IF (B > A) SET #I 1\n"
     " IF (A >= B) SET #J 1\n IF (1 != 1) SET #K 1\n IF (2 != 1) SET #L 1\n"
     " IF (1 < 1) SET #M 1\n IF (A <= A) SET #N 1\n}",
     nullptr, "#A=1;#C=1;#E=1;#G=1;#I=1;#L=1;#N=1", "INIT"},
    {"ISIN compares both sides without their quotes",
     "ON INIT {\n SET \xA3T GOB\n IF (\xA3T ISIN \"GOBLIN\") SET #A 1\n"
     " IF (\"GOB\" ISIN GOBLIN) SET #B 1\n IF (\xA3T ISIN \"GOAT\") SET #C 1\n}",
     nullptr, "#A=1;#B=1;\xA3T=GOB", "INIT"},
    {"SETGROUP -R removes one copy of a group given twice",
     "ON INIT {\n SETGROUP DOOR\n SETGROUP DOOR\n SETGROUP -R door\n"
     " IF (SELF ISGROUP DOOR) SET #G 1\n SETGROUP -R DOOR\n IF (SELF ISGROUP DOOR) SET #H 1\n}",
     nullptr, "#G=1", "INIT"},
    {"no blanks around the operator: false", "ON INIT {\n SET #A 1\n IF (#A==1) SET #N 1\n}",
     nullptr, "#A=1", "INIT"},
    {"IF block then ELSE block, true",
     "ON INIT {\n SET #A 1\n IF (#A == 1) {\n  SET #B 1\n }\n ELSE {\n  SET #C 1\n }\n SET #D "
     "1\n}\n"
     "ON INITEND {\n SET #E 1\n}",
     nullptr, "#A=1;#B=1;#D=1;#E=1", "INITEND"},
    {"IF block then ELSE block, false",
     "ON INIT {\n IF (#A == 1) {\n  SET #B 1\n }\n ELSE {\n  SET #C 1\n }\n SET #D 1\n}\n"
     "ON INITEND {\n SET #E 1\n}",
     nullptr, "#C=1;#D=1;#E=1", "INITEND"},
    {"} ELSE { is no ELSE line: a false IF skips both blocks",
     "ON INIT {\n IF (#A == 1) {\n  SET #B 1\n } ELSE {\n  SET #C 1\n }\n SET #D 1\n}\n"
     "ON INITEND {\n SET #E 1\n}",
     nullptr, "#D=1;#E=1", "INITEND"},
    {"inline ELSE",
     "ON INIT {\n IF (#A == 1) SET #B 1\n ELSE SET #C 1\n SET #D 1\n SET #A 1\n"
     " IF (#A == 1) SET #F 1\n ELSE SET #G 1\n}",
     nullptr, "#A=1;#C=1;#D=1;#F=1", "INIT"},
    {"a one-line IF block ends on its line (mend)",
     "ON INIT {\n IF (#A == 1) { SET #B 1 }\n SET #C 1\n SET #A 1\n IF (#A == 1) { SET #D 1 }\n"
     " ELSE { SET #F 1 }\n SET #G 1\n}\nON INITEND {\n SET #E 1\n}",
     nullptr, "#A=1;#C=1;#D=1;#E=1;#G=1", "INITEND"},
    {"a bare IF without a block on the next line has no body",
     "ON INIT {\n IF (#A == 1)\n SET #B 1\n}", nullptr, "#B=1", "INIT"},
    {"a false IF block raises the depth for its closing brace",
     "ON INIT {\n IF (#A == 1) {\n  SET #B 1\n }\n SET #C 1\n}\nON INITEND {\n SET #E 1\n}",
     nullptr, "#C=1;#E=1", "INITEND"},
    {"one-line event", "ON INIT { SET #A 1 } SET #B 1\nON INITEND {\n SET #E 1\n}", nullptr,
     "#A=1;#E=1", "INITEND"},
    {"a closing brace at depth 0 after GOTO ends the event",
     "ON INIT {\n GOTO L\n SET #X 1\n >>L\n SET #Y 1\n}\n SET #Z 1\nON INITEND {\n SET #E 1\n}",
     nullptr, "#E=1;#Y=1", "INITEND"},
    {"GOSUB with the rest of its line, then the next line",
     "ON INIT {\n GOSUB SUB MUL #O 10\n INC #O 2\n ACCEPT\n >>SUB\n INC #O 1\n RETURN\n}", nullptr,
     "#O=12", "INIT"},
    {"labels in any case, comments after them",
     "ON INIT {\n >>LOOP // again\n ++ #C\n IF (#C < 3) GOTO loop\n}", nullptr, "#C=3", "INIT"},
    {"RETURN without GOSUB ends the event", "ON INIT {\n RETURN\n SET #X 1\n}", nullptr, "",
     "INIT"},
    {"GOSUB to a missing label ends the event and pushes nothing: a later RETURN fails",
     "ON INIT {\n GOSUB NOWHERE\n SET #X 1\n}\nON INITEND {\n SET #E 1\n RETURN\n SET #Y 1\n}",
     nullptr, "#E=1", "INITEND"},
    {"GOTO to a missing label ends the event",
     "ON INIT {\n GOTO NOWHERE\n SET #X 1\n}\nON INITEND {\n SET #E 1\n}", nullptr, "#E=1",
     "INITEND"},
    {"endless GOTO loop: the silent budget ends the event",
     "ON INIT {\n >>L\n INC #N 1\n GOTO L\n}\nON INITEND {\n SET #E 1\n}", nullptr, "#E=1;#N=33333",
     "INITEND"},
    {"endless GOSUB recursion: the depth cap ends the event",
     "ON INIT {\n >>L\n INC #N 1\n GOSUB L\n}\nON INITEND {\n SET #E 1\n}", nullptr, "#E=1;#N=1001",
     "INITEND"},
    {"REFUSE in ON LOAD: INIT is dropped, INITEND runs",
     "ON LOAD {\n REFUSE\n}\nON INIT {\n SET #I 1\n}\nON INITEND {\n SET #E 1\n}", nullptr, "#E=1",
     "INITEND"},
    {"a missing event in the middle is skipped (mend)",
     "ON LOAD {\n SET #L 1\n}\nON INITEND {\n SET #E 1\n}", nullptr, "#E=1;#L=1", "INITEND"},
    {"FindEvent ignores case (mend); ON INIT is not ON INITEND, nor after //",
     "// ON INIT {\non initend {\n INC #E 1\n}\non init {\n INC #I 1\n}", nullptr, "#E=1;#I=1",
     "INITEND"},
    {"ACCEPT outside an event", "ON INIT {\n GOTO L\n>>L\n ACCEPT\n SET #X 1\n}", nullptr, "",
     "INIT"},
    {"ACCEPT in the own part of INIT goes to the closing brace",
     "ON INIT {\n SET #A 1\n ACCEPT\n SET #B 1\n}\nON INITEND {\n SET #E 1\n}", nullptr,
     "#A=1;#E=1", "INITEND"},
    {"ACCEPT in the inherited part of INIT goes to the first own line", "ON INIT {\n SET #O 1\n}",
     "ON INIT {\n SET #I 1\n ACCEPT\n SET #J 1\n}", "#I=1;#O=1", "INIT"},
    {"ACCEPT in the own part of another event goes to its inherited part",
     "ON LOAD {\n SET #O 1\n ACCEPT\n SET #P 1\n}", "ON LOAD {\n SET #I 1\n}", "#I=1;#O=1", "LOAD"},
    {"ACCEPT counts a boundary line's braces once (mend)",
     "ON INIT {\n IF (#I == 1) {\n  SET #O 1\n }\n SET #P 1\n}\nON INITEND {\n INC #E 1\n}",
     "ON INIT {\n SET #I 1\n ACCEPT\n SET #J 1\n}", "#E=1;#I=1;#O=1;#P=1", "INITEND"},
    {"an unclosed quote ends the line", "ON INIT {\n SPEAK \"HELLO SET #X 1\n SET #Y 1\n}", nullptr,
     "#Y=1", "INIT"},
    {"TIMER and INVENTORY drop the rest of the line",
     "ON INIT {\n TIMERMOVE 1 1000 SET #X 1\n INVENTORY ADD X SET #Y 1\n SET #Z 1\n}", nullptr,
     "#Z=1", "INIT"},
    {"unknown words are skipped one by one; none-commands take their words",
     "ON INIT {\n PLAY SET #A 1\n COLLISION SET #B 1\n OBJECTHIDE SELF YES SET #C 1\n NOP SET #D "
     "1\n}",
     nullptr, "#A=1;#C=1;#D=1", "INIT"},
    {"inherited event bodies run in their merged order",
     "ON INIT {\n MUL #O 10\n INC #O 2\n}\nON MAIN {\n SET #M 1\n}",
     "ON INIT {\n INC #O 1\n}\nON INITEND {\n SET #E 1\n}", "#E=1;#O=12", "INITEND"},
};

class RunTable : public InterpreterTest, public ::testing::WithParamInterface<TRunCase> {};

TEST_P(RunTable, Runs) {
    const TRunCase& c = GetParam();
    Load(c.Own, c.Inherited);
    // The -1 means no line to stop at and false means a silent run. True says that the run came to
    // its end, which also holds when an event was cut short by a missing label, a failed
    // conversion or the line budget.
    EXPECT_TRUE(Script.Run(-1, false));
    EXPECT_EQ(Vars(), c.Vars);
    // -1 is the idle state. A line number left here would make the next run continue from that
    // line instead of starting with the start-up events.
    EXPECT_EQ(Script.FCurLine, -1);
    EXPECT_EQ(Script.FEventName, c.Event);
    // Even after REFUSE or an event that ended early, no start-up event may stay queued, or it
    // would leak into the next run.
    EXPECT_TRUE(Script.FEventQueue.empty());
}

INSTANTIATE_TEST_SUITE_P(Scripts, RunTable, ::testing::ValuesIn(RunCases),
                         [](const ::testing::TestParamInfo<TRunCase>& i) {
                             // Test names may hold only letters, digits and underscores, and the
                             // case names have blanks and punctuation, so the index is used.
                             // Inserting a case in the middle therefore renumbers the ones after
                             // it.
                             return "case" + std::to_string(i.index);
                         });

struct TSetCase {
    // The test puts a line break and a blank before the first command and a line break after the
    // last. Several commands are separated by "\n " within the string.
    const char* Lines; // inside ON INIT
    const char* Name;
    // GetVariable gives "" both for a variable that was never stored and for an empty text, so a
    // case expecting "" does not tell the two apart.
    const char* Value; // "" unset
};

// Literals are split after \xA7 when the name starts with A to F, since a hex escape takes in all
// hex digits that follow; "\xA7X" can stay whole because X is none. Note how the commands differ
// on a text: INC leaves ABC as it is, while ++ counts HELLO as 0 and stores 1. Division by zero
// stores 0, and an unset variable counts as 0, so DEC by 3 gives -3.
const TSetCase SetCases[] = {
    {"INC \xA7X 2,5", "\xA7X", "2.5"},
    {"SET \xA7X 5\n DIV \xA7X 0", "\xA7X", "0"},
    {"DIV \xA7X 4", "\xA7X", "0"},
    {"MUL \xA7Y 3", "\xA7Y", "0"},
    {"DEC \xA7Y 3", "\xA7Y", "-3"},
    {"INC \xA7X ABC", "\xA7X", ""},
    {"INC \xA7X \"2\"", "\xA7X", "2"},
    {"SET \xA7X \"2,5\"\n INC \xA7X 1,5", "\xA7X", "4"},
    {"SET \xA7X 10\n DIV \xA7X 4", "\xA7X", "2.5"},
    {"SET \xA7X 1\n DEC \xA7X 0.5", "\xA7X", "0.5"},
    {"SET \xA7X 0.125\n MUL \xA7X 1", "\xA7X", "0.12"}, // 12.5 -> 12: halves to even
    {"SET \xA7X 0.375\n MUL \xA7X 1", "\xA7X", "0.38"}, // 37.5 -> 38
    {"SET \xA7X 100000000000\n MUL \xA7X 1000000000", "\xA7X", "1E20"},
    {"SET \xA7X 3\n INC \xA7X 0", "\xA7X", "3"},
    {"SET \xA7X ABC\n INC \xA7X 1", "\xA7X", "ABC"}, // a stored text does not convert
    {"SET \xA7"
     "D 4\n INC \xA7X \xA7"
     "D",
     "\xA7X", "4"},
    {"SET \xA7"
     "D 4\n INC \xA7X \"\xA7"
     "D\"\n MUL \xA7X \"\xA7"
     "D\"\n DEC \xA7X \"\xA7"
     "D\"\n DIV \xA7X \"\xA7"
     "D\"",
     "\xA7X", "3"}, // the number word without its quotes: (4 * 4 - 4) / 4
    {"++ \xA7"
     "C\n ++ \xA7"
     "C\n ++ \xA7"
     "C",
     "\xA7"
     "C",
     "3"},
    {"-- \xA7"
     "C",
     "\xA7"
     "C",
     "-1"},
    {"SET \xA7X -0.99999\n ++ \xA7X", "\xA7X", "1E-5"}, // no rounding
    {"SET $T HELLO\n ++ $T", "$T", "1"},
    {"SET $T 5\n ++ $T", "$T", "6"},
    {"SET -A \xA7N ITEM12", "\xA7N", "ITEM"},
    {"SET -A \xA7N ITEM19", "\xA7N", "ITEM"},
    {"SET \xA3T ~X~", "\xA3T", "0"},
    {"SET \xA7"
     "A \xA7"
     "B",
     "\xA7"
     "A",
     "\xA7"
     "B"},
    {"SET $S \"two words\"", "$S", "TWO WORDS"},
    {"SET $S X\n SET $S \"\"", "$S", ""},
};

class SetTable : public InterpreterTest, public ::testing::WithParamInterface<TSetCase> {};

TEST_P(SetTable, Stores) {
    const TSetCase& c = GetParam();
    // The joined string is a temporary that lives until the end of this statement. That is long
    // enough, because ToCrLf copies the text into a string of its own within Load.
    Load((std::string("ON INIT {\n ") + c.Lines + "\n}").c_str());
    Script.Run(-1, false);
    // The script text is added to the message because these tests have only an index as their
    // name.
    EXPECT_EQ(Script.GetVariable(c.Name), c.Value) << c.Lines;
}

INSTANTIATE_TEST_SUITE_P(Commands, SetTable, ::testing::ValuesIn(SetCases));

// These two functions set the form of the numbers that the tables above compare as text, so a
// change in printing shows up here first.
TEST(Numbers, PrintAndParse) {
    EXPECT_EQ(ExtendedToStr(2.5L), "2.5");
    EXPECT_EQ(ExtendedToStr(3.0L), "3");
    EXPECT_EQ(ExtendedToStr(1e20L), "1E20");
    EXPECT_EQ(ExtendedToStr(1e-5L), "1E-5");
    // The sign of a negative zero is dropped, so a product such as 0 times -1 prints like any
    // other zero.
    EXPECT_EQ(ExtendedToStr(-0.0L), "0");
    // Fifteen digits still print in full, while 1e20 above switches to the exponent form, with a
    // capital E and no plus sign.
    EXPECT_EQ(ExtendedToStr(123456789012345.0L), "123456789012345");
    long double v = 0;
    EXPECT_TRUE(TryStrToExtended("-2.5", v));
    EXPECT_EQ(v, -2.5L);
    EXPECT_FALSE(TryStrToExtended("", v));
    EXPECT_FALSE(TryStrToExtended("-", v));
    // The whole text has to be a number: reading the leading 1 and stopping at the minus would be
    // wrong. This refusal is what ends the event in the run case with IF (1-2 == 3).
    EXPECT_FALSE(TryStrToExtended("1-2", v));
    EXPECT_FALSE(TryStrToExtended("1,5", v)); // the interpreter normalises "," first
}

TEST_F(InterpreterTest, FindEventAndLabel) {
    Load("ON INITEND {\n}\n  on init{ // start\n>>Here // c\n >> THERE X\n// >>GONE\n");
    EXPECT_EQ(Script.FindEvent("ON INIT"), 2);
    EXPECT_EQ(Script.FindEvent("ON INITEND"), 0);
    EXPECT_EQ(Script.FindEvent("ON LOAD"), -1);
    EXPECT_EQ(Script.FindLabel("here"), 3);
    EXPECT_EQ(Script.FindLabel("THERE"), 4);
    EXPECT_EQ(Script.FindLabel("GONE"), -1);
    EXPECT_EQ(Script.FindLabel("X"), -1);
}

// A silent run's jumps find their labels among the current lines by FindLabel's rule: the
// first of two equal labels, never one after "//", and after the lines changed between two
// runs, where they stand now.
TEST_F(InterpreterTest, JumpsFindTheLabelsOfTheCurrentLines) {
    Load("ON INIT {\n GOTO L\n // >>L\n >>L\n SET #A 1\n ACCEPT\n >>l // again\n SET #B 1\n}");
    Script.Run(-1, false);
    EXPECT_EQ(Vars(), "#A=1");
    Script.FLines[3].Text = " >>M";
    Script.Run(-1, false);
    // #A is gone as well, because a run started from idle first resets the variables.
    EXPECT_EQ(Vars(), "#B=1");
    Script.FLines[3].Text = " >>L";
    Script.Run(-1, false);
    EXPECT_EQ(Vars(), "#A=1");
}

TEST_F(InterpreterTest, ShiftLineRefs) {
    Load("ON INIT {\n}");
    // The loaded script has just two lines; the references are set by hand to numbers beyond it,
    // since only the arithmetic is tested.
    Script.FCurLine = 4;
    Script.FRunToLine = 4;
    Script.FElseStack.push_back(std::make_unique<TElse>(TElse{1, 4, 6, true}));
    Script.FGosubStack.push_back(std::make_unique<TGosub>(TGosub{5, "X"}));
    Script.ShiftLineRefs(4, false);
    EXPECT_EQ(Script.FCurLine, 5);
    // The run-to line is the exception: it keeps its number when a line is inserted at it.
    EXPECT_EQ(Script.FRunToLine, 4);
    EXPECT_EQ(Script.FElseStack[0]->IfLine, 1);
    EXPECT_EQ(Script.FElseStack[0]->ElseLine, 5);
    EXPECT_EQ(Script.FElseStack[0]->EndLine, 7);
    EXPECT_EQ(Script.FGosubStack[0]->ReturnLine, 6);
    Script.ShiftLineRefs(2, true);
    EXPECT_EQ(Script.FCurLine, 4);
    EXPECT_EQ(Script.FElseStack[0]->IfLine, 1);
    EXPECT_EQ(Script.FGosubStack[0]->ReturnLine, 5);
}

// Loops whose lines hide much work: each pass costs far more than its few lines, so the
// run's work bound ends the event long before the line budget would, and the run's later
// events end at their first line.
struct TWorkCase {
    const char* Name;
    // Either empty or ending in a line break; otherwise the label would be joined to the last of
    // these lines.
    std::string Before; // lines before the loop
    // Has no line break at its end, because the test adds one before GOTO.
    std::string Body;   // the loop's lines after INC #N 1
    // The lines executed in a pass, not the lines written: the label, INC, GOTO and those of Body.
    // The block case counts 6, with its "{", IF and "}", and leaves out the 20000 lines that the
    // false IF skips.
    int LinesPerPass;
};

std::string repeated(const std::string& Text, int Count) {
    std::string s;
    for (int i = 0; i < Count; ++i) s += Text;
    return s;
}

class WorkBound : public InterpreterTest, public ::testing::WithParamInterface<TWorkCase> {};

TEST_P(WorkBound, EndsTheRun) {
    const TWorkCase& c = GetParam();
    // The loop is in ON LOAD so that a later event, ON INIT, can show whether the run still had
    // work left to spend.
    const std::string text = "ON LOAD {\n" + c.Before + " >>L\n INC #N 1\n" + c.Body +
                             "\n GOTO L\n}\nON INIT {\n SET #I 1\n}";
    Load(text.c_str());
    EXPECT_TRUE(Script.Run(-1, false));
    const int passes = std::stoi(Script.GetVariable("#N"));
    // The lower limit shows that the loop really ran and that one costly pass is not enough to end
    // the event.
    EXPECT_GT(passes, 10);
    // By lines alone the loop could make about SilentRunBudget / LinesPerPass passes. Staying
    // under a quarter of that proves that something other than the line budget stopped it.
    EXPECT_LT(passes, SilentRunBudget / c.LinesPerPass / 4);
    // Unlike the line budget, which ends one event and lets the next run, the work bound holds for
    // the whole run: ON INIT is reached but its SET is not executed.
    EXPECT_EQ(Script.GetVariable("#I"), "");
    EXPECT_EQ(Script.FCurLine, -1);
}

// Each case puts its cost somewhere else: in reading a long value, in a text search, in the words
// of one line and in the scan for a block's end. In the search case a plain search matches 1000
// characters at each of 1000 starting places before it fails, about a million comparisons for one
// line. The names become test names, so they keep to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Loops, WorkBound,
    ::testing::Values(TWorkCase{"a_long_value_read_on_every_pass",
                                " SET $A " + std::string(100000, 'A') + "\n", " IF ($A == $A) NOP",
                                4},
                      TWorkCase{"a_text_searched_in_another_that_almost_holds_it",
                                " SET $A " + std::string(1000, 'A') + "B\n SET $B " +
                                    std::string(2000, 'A') + "\n",
                                " IF ($A ISIN $B) NOP", 4},
                      TWorkCase{"a_line_of_many_words", "", " " + repeated("NOP ", 10000), 4},
                      TWorkCase{"a_block_searched_for_its_end_on_every_pass", "",
                                " {\n IF (1 == 2) {\n" + repeated("  SET $A 1\n", 20000) + " }",
                                6}),
    [](const ::testing::TestParamInfo<TWorkCase>& i) { return std::string(i.param.Name); });

// USEMESH makes doubled backslashes single, pair by pair from the left (a model that is not
// there leaves the name as the script gave it).
TEST_F(InterpreterTest, UseMeshMakesDoubledBackslashesSingle) {
    // Each backslash of the script is written twice here. Three in a row become two, as the first
    // pair shrinks and the odd one stays; five become three. In the last case the quotes are
    // dropped and the backslashes before the closing quote do not escape it.
    const std::pair<const char*, const char*> cases[] = {
        {"A\\B", "A\\B"},         {"A\\\\B", "A\\B"},       {"A\\\\\\B", "A\\\\B"},
        {"A\\\\\\\\B", "A\\\\B"}, {"\\\\\\\\\\", "\\\\\\"}, {"\"X\\\\Y\\\\\"", "X\\Y\\"},
    };
    for (const auto& [written, name] : cases) {
        Load((std::string("ON INIT {\n USEMESH ") + written + "\n}").c_str());
        Script.Run(-1, false);
        EXPECT_EQ(Script.FObj->FMeshName, name) << written;
    }
}

TEST_F(InterpreterTest, EndlessLoopInHiddenLinesReturns) {
    // The loop lies in hidden inherited lines, which run within one ExecuteLine call.
    Load("ON INIT {\n SET #O 1\n}", "ON INIT {\n >>L\n INC #N 1\n GOTO L\n}");
    // The steady clock is not moved by changes of the system time. The limit of two seconds is
    // loose, as it only has to tell a bounded loop from an endless one.
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(Script.Run(-1, false));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
    // Three lines a pass make 99999 lines in 33333 passes, the same count as for the loop in own
    // lines in the run table. Hidden lines are therefore charged to the budget like shown ones.
    EXPECT_EQ(Script.GetVariable("#N"), "33333");
    EXPECT_EQ(Script.GetVariable("#O"), ""); // the event ended in the loop
}

// ---- ATTACH between level objects ----

class AttachTest : public ::testing::Test {
protected:
    // ATTACH looks up its partner through this global function. Here it searches the test's own
    // map, ignores the level and returns null for a name that was not created.
    void SetUp() override {
        FSaved = FindLevelObject;
        FindLevelObject = [this](TArx_Level&, const std::string& Name) -> TScriptObj* {
            auto it = Objects.find(Name);
            return it == Objects.end() ? nullptr : it->second.get();
        };
    }
    // The replacement captures this test object, so it must not stay installed after the test is
    // gone.
    void TearDown() override { FindLevelObject = FSaved; }
    // Builds an object without a tree or a reader: the text is split and merged as own lines only,
    // and the model is filled in by hand.
    TScriptObj& Object(const std::string& Name, const std::string& Text,
                       const char* Action = "HOOK") {
        // The map owns the objects, and the references handed out stay valid while others are
        // added. Using a name twice destroys the earlier object.
        auto& s = Objects[Name];
        s = std::make_unique<TScriptObj>();
        s->FLevel = Level();
        s->FInstanceName = Name;
        std::vector<std::string> lines;
        SplitScriptLines(ToCrLf(Text.c_str()), lines);
        MergeInheritedScript(s->FLines, lines);
        s->FormatAllLines(false, false);
        // A model with one action point.
        T3DObject& m = *s->FObj;
        m.FVertices.resize(1);
        // Both vertex lists need the same length, as they describe the same points.
        m.FWorkVertices = m.FVertices;
        m.FActions.resize(1);
        std::strcpy(m.FActions[0].Name, Action);
        // Marks the hand-made model as present, since no file is behind it.
        m.FLoaded = true;
        return *s;
    }
    // A non-null address that stands for the level, the same for all objects. Nothing may be read
    // or written through it; it is only passed on to the lookup, which ignores it.
    static TArx_Level* Level() {
        static char place;
        return reinterpret_cast<TArx_Level*>(&place);
    }
    std::map<std::string, std::unique_ptr<TScriptObj>> Objects;
    std::function<TScriptObj*(TArx_Level&, const std::string&)> FSaved;
};

TEST_F(AttachTest, CycleEnds) {
    TScriptObj& a = Object("A", "ON INIT {\n ATTACH B HOOK SELF HOOK\n SET #A 1\n}");
    TScriptObj& b = Object("B", "ON INIT {\n ATTACH A HOOK SELF HOOK\n SET #B 1\n}");
    // C names itself and then D, which was never created, to cover both cases in which there is
    // nothing to hang.
    TScriptObj& c = Object("C", "ON INIT {\n ATTACH C HOOK SELF HOOK\n ATTACH D HOOK SELF HOOK\n}");
    // Starting A reaches its ATTACH, which initialises B first. B's ATTACH then finds A still
    // initialising and skips it, B finishes with #B, and A goes on to #A. Without that check the
    // two would initialise each other without end.
    a.InitLevelObject();
    EXPECT_TRUE(a.FInitialised && b.FInitialised);
    // Both marks must be cleared afterwards, or a later ATTACH would take the objects for still
    // initialising and skip them.
    EXPECT_FALSE(a.FInitialising || b.FInitialising);
    EXPECT_EQ(a.GetVariable("#A"), "1");
    EXPECT_EQ(b.GetVariable("#B"), "1");
    // A hangs B; B's ATTACH of A (then initialising) did nothing.
    ASSERT_EQ(a.FObj->FAttachments.size(), 1u);
    EXPECT_EQ(a.FObj->FAttachments[0]->FScript, &b);
    EXPECT_TRUE(b.FObj->FAttachments.empty());
    // The attached mark is on the model that hangs, while the list of attachments is on its host.
    EXPECT_TRUE(b.FObj->FAttached);
    // Itself and a missing object: nothing.
    c.InitLevelObject();
    EXPECT_TRUE(c.FObj->FAttachments.empty());
}

// ATTACH object action1 SELF action2: action1 is the other model's point, action2 this one's.
TEST_F(AttachTest, EachActionPointOnItsOwnModel) {
    // The two models have different action names on purpose: with HOOK on both, swapped points
    // would go unnoticed.
    TScriptObj& host = Object("H", "ON INIT {\n ATTACH G GRIP SELF HAND\n}", "HAND");
    TScriptObj& guest = Object("G", "ON INIT {\n}", "GRIP");
    host.InitLevelObject();
    ASSERT_EQ(host.FObj->FAttachments.size(), 1u);
    const TObjetAttache& a = *host.FObj->FAttachments[0];
    EXPECT_EQ(a.FScript, &guest);
    EXPECT_EQ(a.FAttachedAction, "GRIP");
    EXPECT_EQ(a.FHostAction, "HAND");
    EXPECT_TRUE(guest.FObj->FAttached);
}

// A reset lets go of the models hanging at this one: each goes back to its own place.
TEST_F(AttachTest, AResetLetsGoOfTheAttachedModels) {
    TScriptObj& a = Object("A", "ON INIT {\n ATTACH B HOOK SELF HOOK\n}");
    TScriptObj& b = Object("B", "ON INIT {\n}");
    b.FPosition = {1, 2, 3};
    a.InitLevelObject();
    ASSERT_TRUE(b.FObj->FAttached);
    // Clears the pivot by hand, so that the value checked at the end can only come from the reset.
    b.FObj->FPivot = {};
    a.Reset3DObject();
    EXPECT_TRUE(a.FObj->FAttachments.empty());
    EXPECT_FALSE(b.FObj->FAttached);
    // The link back to the host has to go along with the host's list entry, or B would still refer
    // to an object it no longer hangs at.
    EXPECT_EQ(b.FObj->FHostScript, nullptr);
    // The pivot is taken from B's own position {1, 2, 3} again, hence 2 for y.
    EXPECT_FLOAT_EQ(b.FObj->FPivot.y, 2);
}

} // namespace

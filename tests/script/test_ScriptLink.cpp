// Link navigation: each link kind's token -> the entry selected, the row moved to, the level
// object shown, or nothing; the history recorded around it.
#include "LinkTree.h"

#include "platform/Text1252.h"
#include "script/u_ScriptLink.h"
#include "tests/support/PreviewFixtures.h"

namespace {

class TMemo : public IScriptMemo {
public:
    void SetRowCount(int Count) override { Rows = Count; }
    int RowCount() const override { return Rows; }
    int SelectedRow() const override { return Row; }
    void SetSelectedRow(int R) override { Row = R; }
    int ColumnWidth() const override { return 7; }
    void Repaint() override {}
    int Rows = 0, Row = -1;
};

// A level with a few objects standing in for the level and the 3D page.
class TStandInLevel : public ILevelLinks {
public:
    explicit TStandInLevel(std::vector<std::string>& Log) : FLog(Log) {}
    int FindObject(const std::string& Name) const override {
        for (size_t i = 0; i < Names.size(); ++i)
            if (Names[i] == Name) return int(i);
        return -1;
    }
    void ShowObject(int Index) override { FLog.push_back("object " + Names[size_t(Index)]); }
    std::vector<std::string> Names;

private:
    std::vector<std::string>& FLog;
};

class THost : public ILinkHost {
public:
    explicit THost(bool& Keep) : FKeep(Keep) {}
    void FreeHint() override { ++Frees; }
    void ClearNext() override { Log.push_back("ClearNext"); }
    void PushPred() override { Log.push_back("PushPred"); }
    void SelectNode(TTreeNode* Node) override {
        Log.push_back("select " + GetNodePath(Node) + (FKeep ? " (history cleared)" : ""));
    }
    ILevelLinks* LevelOf(const TScriptObj&) override { return HasLevel ? &Level : nullptr; }
    bool HasLevel = false;
    std::vector<std::string> Log;
    TStandInLevel Level{Log};
    int Frees = 0;

private:
    bool& FKeep;
};

class LinkTest : public LinkTreeTest {
protected:
    void SetUp() override {
        LinkTreeTest::SetUp();
        Script.FMemo = &Memo;
        SetLines({
            "  GOTO flee",                                             // 0
            "  GOSUB crate_item",                                      // 1
            "  SPEAK [hello]",                                         // 2
            "  INVENTORY ADDFROMSCRIPT \"magic\\\\potion\\\\potion\"", // 3
            "  INVENTORY SKIN \"bags\\\\bag_skin.tga\"",               // 4
            ">>FLEE // away",                                          // 5
            "  PLAY \"door\"",                                         // 6
            "  AMBIANCE cave",                                         // 7
            "  TWEAK SKIN \"wall\" \"key_0001\"",                      // 8
            "  USEMESH \"goblin_armor.teo\"",                          // 9
            "  LOADANIM WAIT \"nod\"",                                 // 10
            "  SENDEVENT HIT \"door_0002\" \"\"",                      // 11
            "  SET \xA7life 3",                                        // 12
            "  TWEAK SKIN \"stone\\\\\\moss\" \"x\"",                 // 13
        });
    }
    void Reset(const std::vector<std::string>& Files) {
        Tree.Clear();
        Bytes.clear();
        PathIndex.Reset();
        for (const std::string& f : Files)
            Add(f, f.find(".amb") != std::string::npos
                       ? BuildAmbiance("SFX\\AMBIANCE\\cave_loop.wav")
                       : "");
    }
    TMemo Memo;
};

TEST_F(LinkTest, EachKindFollowsItsTries) {
    const std::string items = "GRAPH\\obj3d\\interactive\\Items\\";
    const std::string model = "GRAPH\\obj3d\\interactive\\NPC\\goblin_base\\goblin_base.ftl";
    struct TCase {
        int Line;
        std::string Token;
        std::vector<std::string> Files;
        std::vector<std::string> Objects; // level objects (none: no level)
        std::string Want;                 // "" nothing; else the selected path or "object X"
        bool NoModel = false;             // the script shows no model file
    };
    const TCase cases[] = {
        // 1: a label that is not one of the script's: its item script.
        {1, "crate_item", {items + "crate_item.asl"}, {}, items + "crate_item.asl"},
        {1, "crate_item", {}, {}, ""},
        // 2: the speech of a localised text.
        {2, "[hello]", {"SPEECH\\english\\hello.wav"}, {}, "SPEECH\\english\\hello.wav"},
        {2, "[hello]", {"SPEECH\\english\\hello2.wav"}, {}, ""},
        // 3: item script, else its icon, else a level object of the upper-cased name.
        {3,
         "\"magic",
         {items + "magic\\potion\\potion.asl", items + "magic\\potion\\potion[Icon].bmp"},
         {},
         items + "magic\\potion\\potion.asl"},
        {3,
         "\"magic",
         {items + "magic\\potion\\potion[Icon].bmp"},
         {},
         items + "magic\\potion\\potion[Icon].bmp"},
        {3, "\"magic", {}, {"MAGIC\\POTION\\POTION"}, "object MAGIC\\POTION\\POTION"},
        // 4: the skin by the last part of its name only, with ".bmp".
        {4,
         "\"bags",
         {"GRAPH\\interface\\inventory\\bag_skin.bmp",
          "GRAPH\\interface\\inventory\\bags\\bag_skin.bmp"},
         {},
         "GRAPH\\interface\\inventory\\bag_skin.bmp"},
        {4, "\"bags", {"GRAPH\\interface\\inventory\\bags\\bag_skin.bmp"}, {}, ""},
        // 5: a sound; an ambiance selects the sound it names, not itself.
        {6, "\"door\"", {"SFX\\door.wav"}, {}, "SFX\\door.wav"},
        {7,
         "cave",
         {"SFX\\AMBIANCE\\cave.amb", "SFX\\AMBIANCE\\cave_loop.wav"},
         {},
         "SFX\\AMBIANCE\\cave_loop.wav"},
        {7, "cave", {"SFX\\AMBIANCE\\cave.amb"}, {}, ""},
        // 6: item script, else the texture (.bmp, else .jpg), else a level object.
        {8,
         "\"wall\"",
         {"GRAPH\\obj3d\\textures\\wall.jpg"},
         {},
         "GRAPH\\obj3d\\textures\\wall.jpg"},
        {8,
         "\"wall\"",
         {"GRAPH\\obj3d\\textures\\wall.bmp", "GRAPH\\obj3d\\textures\\wall.jpg"},
         {},
         "GRAPH\\obj3d\\textures\\wall.bmp"},
        {8,
         "\"wall\"",
         {items + "wall.asl", "GRAPH\\obj3d\\textures\\wall.bmp"},
         {},
         items + "wall.asl"},
        {13, // every run of backslashes made one
         "\"stone",
         {"GRAPH\\obj3d\\textures\\stone\\moss.bmp"},
         {},
         "GRAPH\\obj3d\\textures\\stone\\moss.bmp"},
        {8, "\"key_0001\"", {}, {"DOOR_0002", "KEY_0001"}, "object KEY_0001"},
        {8, "\"key_0001\"", {}, {}, ""}, // no level
        // 7: the tweak beside the model, then one folder up.
        {9,
         "\"goblin",
         {"GRAPH\\obj3d\\interactive\\NPC\\goblin_base\\TWEAKS\\goblin_armor.ftl",
          "GRAPH\\obj3d\\interactive\\NPC\\goblin_armor.ftl"},
         {},
         "GRAPH\\obj3d\\interactive\\NPC\\goblin_base\\TWEAKS\\goblin_armor.ftl"},
        {9,
         "\"goblin",
         {"GRAPH\\obj3d\\interactive\\NPC\\goblin_armor.ftl"},
         {},
         "GRAPH\\obj3d\\interactive\\NPC\\goblin_armor.ftl"},
        // Without a model file: TWEAKS\, then the name alone.
        {9,
         "\"goblin",
         {"TWEAKS\\goblin_armor.ftl", "goblin_armor.ftl"},
         {},
         "TWEAKS\\goblin_armor.ftl",
         true},
        {9, "\"goblin", {"goblin_armor.ftl"}, {}, "goblin_armor.ftl", true},
        // 8: an animation, FIX_Inter before NPC.
        {10,
         "\"nod\"",
         {"GRAPH\\obj3d\\anims\\NPC\\nod.tea"},
         {},
         "GRAPH\\obj3d\\anims\\NPC\\nod.tea"},
        {10,
         "\"nod\"",
         {"GRAPH\\obj3d\\anims\\FIX_Inter\\nod.tea", "GRAPH\\obj3d\\anims\\NPC\\nod.tea"},
         {},
         "GRAPH\\obj3d\\anims\\FIX_Inter\\nod.tea"},
        // 0: a quoted plain text is a level object's name as written (names are upper case).
        {11, "\"door_0002\"", {}, {"DOOR_0002", "door_0002"}, "object door_0002"},
        {11, "\"door_0002\"", {}, {"DOOR_0002"}, ""},
        {11, "HIT", {}, {"HIT"}, ""}, // unquoted plain text never navigates
        // 9: variables never navigate.
        {12, "\xA7life", {items + "\xA7life.asl"}, {"\xA7LIFE"}, ""},
    };
    for (const TCase& c : cases) {
        Reset(c.Files);
        bool keep = true;
        THost host(keep);
        host.Level.Names = c.Objects;
        host.HasLevel = !c.Objects.empty();
        const bool done =
            FollowLink(Script, c.Line, XOf(c.Line, c.Token), &keep, c.NoModel ? "" : model,
                       nullptr, host);
        std::vector<std::string> want;
        if (c.Want.rfind("object ", 0) == 0)
            want = {c.Want}; // no history for a level object
        else if (!c.Want.empty())
            want = {"ClearNext", "PushPred", "select " + c.Want};
        EXPECT_EQ(done, !c.Want.empty()) << c.Line << " " << c.Token;
        ASSERT_EQ(host.Log.size(), want.size()) << c.Line << " " << c.Token;
        for (size_t i = 0; i < want.size(); ++i) // tree paths compare without case
            EXPECT_TRUE(SameText(host.Log[i], want[i])) << host.Log[i] << " / " << want[i];
        EXPECT_TRUE(keep); // restored after the selection
        EXPECT_GE(host.Frees, 1);
    }
}

TEST_F(LinkTest, LabelsJumpToTheirRowShownOrHidden) {
    Reset({});
    bool keep = true;
    THost host(keep);
    // Every line a row: the label's line is the row.
    EXPECT_TRUE(FollowLink(Script, 0, XOf(0, "flee"), &keep, "", nullptr, host));
    EXPECT_EQ(Memo.Row, 5);
    EXPECT_EQ(host.Log, (std::vector<std::string>{"ClearNext", "PushPred"}));

    // Lines 1 to 3 inherited and hidden: the row comes through the line -> row list.
    for (int i = 1; i <= 3; ++i) Script.FLines[size_t(i)].Obj->Inherited = true;
    Script.FShowMode = 2;
    Script.BuildVisibleRows();
    Memo.Row = -1;
    EXPECT_TRUE(FollowLink(Script, 0, XOf(0, "flee"), &keep, "", &Script.FLineToRow, host));
    EXPECT_EQ(Memo.Row, 2);
    EXPECT_EQ(Script.LineOfRow(Memo.Row), 5);

    // Outside the lines, or where no token is, nothing happens.
    host.Log.clear();
    EXPECT_FALSE(FollowLink(Script, 99, 3, &keep, "", nullptr, host));
    EXPECT_FALSE(FollowLink(Script, 0, 100000, &keep, "", nullptr, host));
    EXPECT_TRUE(host.Log.empty());
}

// A link reaches the label the run's GOTO reaches: the first word after ">>" (a quoted word
// whole; a tab is no word break), and only on a row that is shown.
TEST_F(LinkTest, LinksFindLabelsAsGotoDoes) {
    SetLines({
        ">>hidden",              // 0 inherited, before the first own row
        "  GOTO flee",           // 1
        "  GOSUB \"a b\"",       // 2
        "  GOTO hidden",         // 3
        "  GOTO late",           // 4
        ">>flee\tx",             // 5 the label "FLEE\tX"
        ">>\"a b\" // the call", // 6
        ">>late",                // 7 inherited, after own rows
        ">>FLEE",                // 8
        "  GOTO away",           // 9
        ">>away",                // 10
    });
    Script.FLines[0].Obj->Inherited = true;
    Script.FLines[7].Obj->Inherited = true;
    struct TCase {
        int Line;
        const char* Token;
        bool Hidden;   // inherited lines hidden (the line -> row list given)
        int WantLine;  // the label's line, -1 for no jump
    };
    const TCase cases[] = {
        {1, "flee", false, 8},     {1, "flee", true, 8},  {2, "\"a b\"", false, 6},
        {2, "\"a b\"", true, 6},   {3, "hidden", false, 0}, {3, "hidden", true, -1},
        {4, "late", false, 7},     {4, "late", true, -1}, {9, "away", true, 10},
    };
    for (const TCase& c : cases) {
        Reset({});
        Script.FShowMode = c.Hidden ? 2 : 1;
        Script.BuildVisibleRows();
        Memo.Row = 1;
        bool keep = true;
        THost host(keep);
        const bool done = FollowLink(Script, c.Line, XOf(c.Line, c.Token), &keep, "",
                                     c.Hidden ? &Script.FLineToRow : nullptr, host);
        const std::string what = std::to_string(c.Line) + (c.Hidden ? " hidden" : " shown");
        EXPECT_EQ(done, c.WantLine >= 0) << what;
        EXPECT_EQ(c.WantLine >= 0 ? Script.LineOfRow(Memo.Row) : Memo.Row,
                  c.WantLine >= 0 ? c.WantLine : 1)
            << what;
        const std::vector<std::string> history =
            c.WantLine >= 0 ? std::vector<std::string>{"ClearNext", "PushPred"}
                            : std::vector<std::string>{};
        EXPECT_EQ(host.Log, history) << what;
        if (c.WantLine >= 0) {
            EXPECT_EQ(Script.FindLabel(c.Token), c.WantLine) << "GOTO agrees";
        }
    }
}

TEST_F(LinkTest, SelectTreePathRestoresTheHistoryFlagWhenTheSelectionFails) {
    Reset({"SFX\\door.wav"});
    bool keep = true;
    struct TFailing : THost {
        using THost::THost;
        void SelectNode(TTreeNode*) override { throw std::runtime_error("read error"); }
    } host(keep);
    EXPECT_THROW(SelectTreePath(Tree, "SFX\\door.wav", &keep, host), std::runtime_error);
    EXPECT_TRUE(keep);
    EXPECT_FALSE(SelectTreePath(Tree, "SFX", &keep, host)); // a folder is no entry
    EXPECT_FALSE(SelectTreePath(Tree, "SFX\\bell.wav", &keep, host));
}

} // namespace

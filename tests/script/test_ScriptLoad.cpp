/*
 * Checks how a script is read into lines, joined with the script it inherits and laid out as rows,
 * mostly by running LoadScript on entries added to a tree. The path of the node being loaded
 * decides which entry is inherited, so the paths given to Add matter as much as the text. The
 * expected lists come from Marked(), where '*' stands before an inherited line. Where one test
 * loads several times, the order counts, because later checks rely on what the earlier load left
 * in the object or the cache.
 */
#include "tests/script/ScriptTree.h"

namespace {

TEST(Load, SplitLines) {
    // CR LF counts as one line end, while a lone CR or LF is one each: in "a\r\r\nb" the first CR
    // ends "a" and the CR LF ends an empty line. The zero-byte case passes its length, 9, because
    // a plain literal would be cut at the zero.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\nc", {"a", "b", "c"}},
        {"a\r\r\nb", {"a", "", "b"}}, // the game's CR CR LF
        {"\n\n", {"", ""}},
        {std::string("a\r\nb\0c\r\nd", 9), {"a", "b"}}, // a zero byte ends the text
        {"a\n\r", {"a", ""}},
    };
    for (const auto& [bytes, lines] : cases) {
        std::vector<std::string> got;
        SplitScriptLines(bytes, got);
        EXPECT_EQ(got, lines) << bytes;
    }
}

TEST_F(ScriptTreeTest, InstanceInheritsItsClassOneFolderUp) {
    // Alone, a .txt would be accepted as the inherited script; here the .asl beside it must win.
    Add("GRAPH\\NPC\\goblin_base\\GOBLIN_BASE.TXT", "not this one\r\n");
    Add("GRAPH\\NPC\\goblin_base\\goblin_base.ASL",
        Crlf({"ON INIT {", "\tI1", "}", "ON HIT {", "}"}));
    TTreeNode* own = Add("GRAPH\\NPC\\goblin_base\\goblin_base_0001\\goblin_base.asl",
                         Crlf({"ON INIT {", "O1", "}"}));
    Script.FCurLine = 7;
    Script.FEventName = "MAIN";
    Script.LoadScript(own, nullptr, true, true);
    // In an init event the inherited body goes before the own one, so I1 precedes O1, and its tab
    // is now a blank. ON HIT has no own counterpart and follows whole.
    EXPECT_EQ(Marked(),
              (std::vector<std::string>{"ON INIT {", "* I1", "O1", "}", "*ON HIT {", "*}"}));
    EXPECT_EQ(Script.FScriptName, "goblin_base");
    EXPECT_EQ(Script.FScriptPath, "GRAPH\\NPC\\goblin_base\\goblin_base_0001\\goblin_base.asl");
    EXPECT_EQ(Script.FNode, own);
    EXPECT_EQ(Script.FCurLine, -1);
    EXPECT_TRUE(Script.FEventName.empty());
    EXPECT_EQ(Script.FShowMode, 0); // rows built, inherited lines hidden (as 2)
    EXPECT_EQ(Script.FRowToLine, (std::vector<int32_t>{0, 2, 3}));
}

TEST_F(ScriptTreeTest, InheritedLookup) {
    // Any case and any extension; a folder of the same name is a miss.
    Add("A\\B\\x.txt", "I\r\n");
    EXPECT_EQ(Script.FindInheritedNode(TScriptObj::InheritedPath("A\\B\\C\\X.ASL")),
              Tree.Roots()[0]->Children[0]->Children[0]);
    Add("P\\Q\\y", {}, true);
    EXPECT_EQ(Script.FindInheritedNode(TScriptObj::InheritedPath("P\\Q\\R\\y.asl")), nullptr);
    // The file's own folder is dropped and the rest upper-cased: "c" goes, leaving A\B.
    EXPECT_EQ(TScriptObj::InheritedPath("a\\b\\c\\x.asl"), "A\\B\\X.ASL");
    // Less than two folders deep inherits nothing, least of all itself.
    EXPECT_EQ(TScriptObj::InheritedPath("a\\x.asl"), "");
    EXPECT_EQ(TScriptObj::InheritedPath("x.asl"), "");
    EXPECT_EQ(TScriptObj::InheritedPath("a\\b\\x.asl"), "A\\X.ASL");
    // Dropping the folder of a\x.asl would lead here, so TOP must not show up in the result below.
    Add("x.asl", Crlf({"TOP"}));
    TTreeNode* shallow = Add("a\\x.asl", Crlf({"ON INIT {", "}"}));
    Script.LoadScript(shallow, nullptr, true, false);
    EXPECT_EQ(Marked(), (std::vector<std::string>{"ON INIT {", "}"}));
    EXPECT_EQ(Script.FShowMode, 3);
    EXPECT_EQ(Script.FLineToRow, (std::vector<int32_t>{0, 1}));
}

TEST_F(ScriptTreeTest, OwnLinesComeBackByteForByte) {
    const std::string bytes = Crlf({"// goblin \xA7 \xA3 caf\xE9", "ON INIT {", "  SET \xA7life 10",
                                    "", "  SPEAK \"unclosed", "}", "ON MAIN", "{", "}"});
    Add("G\\N\\k\\k.asl", Crlf({"ON MAIN {", "  I", "}", "ON INIT {", "  J", "}"}));
    TTreeNode* own = Add("G\\N\\k\\k_0001\\k.asl", bytes);
    Script.LoadScript(own, nullptr, true, true);
    std::vector<std::string> lines;
    Script.GetOwnLines(lines);
    std::string joined;
    for (const std::string& l : lines) joined += l + "\r\n";
    EXPECT_EQ(joined, bytes);
    // Both own events fuse, so the four inherited header and closing lines go: 9 own lines plus 2
    // make 11.
    EXPECT_EQ(Script.FLines.size(), lines.size() + 2); // I and J fused in; the rest removed
}

TEST_F(ScriptTreeTest, FolderNodeGivesInheritedLinesAlone) {
    Add("G\\N\\k\\k.asl", Crlf({"ON MAIN {", "}"}));
    TTreeNode* folder = Add("G\\N\\k\\i\\k.asl", {}, true);
    Script.LoadScript(folder, nullptr, true, false);
    EXPECT_EQ(Marked(), (std::vector<std::string>{"*ON MAIN {", "*}"}));
    EXPECT_TRUE(Script.FRowToLine.empty());
}

TEST_F(ScriptTreeTest, FailedReadLeavesNothing) {
    TTreeNode* inh = Add("G\\N\\k\\k.asl", Crlf({"ON MAIN {", "}"}));
    TTreeNode* own = Add("G\\N\\k\\i\\k.asl", Crlf({"X"}));
    for (TTreeNode* failing : {inh, own}) {
        // A good load first, so that the checks after the failure prove old contents were dropped.
        Script.LoadScript(own, nullptr, true, false);
        ASSERT_FALSE(Script.FLines.empty());
        Failing = {failing};
        EXPECT_THROW(Script.LoadScript(own, nullptr, true, false), EStreamError);
        EXPECT_TRUE(Script.FLines.empty());
        EXPECT_EQ(Script.FNode, nullptr);
        EXPECT_EQ(Script.LineOfRow(0), -1);
        Failing.clear();
    }
}

TEST_F(ScriptTreeTest, CacheReadsTheInheritedScriptOnce) {
    Add("G\\N\\k\\k.asl", "ON MAIN {\r\n\tI\r\n}\r\n");
    TTreeNode* a = Add("G\\N\\k\\a\\k.asl", Crlf({"A"}));
    TTreeNode* b = Add("G\\N\\k\\b\\k.asl", Crlf({"B"}));
    TScriptCache cache;
    Script.LoadScript(a, &cache, false, false);
    TScriptObj other;
    other.FTree = &Tree;
    other.LoadScript(b, &cache, false, false);
    // Two own scripts and one shared inherited script; without the cache it would be four.
    EXPECT_EQ(Reads, 3);
    ASSERT_EQ(cache.count("G\\N\\K\\K.ASL"), 1u);
    EXPECT_EQ(cache["G\\N\\K\\K.ASL"][1], "\tI"); // as read, tab kept
    ASSERT_EQ(other.FLines.size(), 4u);
    EXPECT_EQ(other.FLines[2].Text, " I");
    EXPECT_TRUE(other.FRowToLine.empty()); // no display: no rows
    EXPECT_TRUE(other.FLines[2].Obj->Items.empty());
}

TEST_F(ScriptTreeTest, ClearObjectEmptiesModelAndVariables) {
    TTreeNode* own = Add("G\\N\\k\\k.asl", Crlf({"X"}));
    // The literal is split because "a" is a hex digit and would be taken into the \xA7 escape.
    Script.SetVariable("\xA7"
                       "a",
                       "1");
    Script.FObj->FMeshName = "m.teo";
    Script.FObj->SetAnimation("walk", "w.tea");
    // With the last argument false the variables survive a load; the same load with true empties
    // them and the model.
    Script.LoadScript(own, nullptr, false, false);
    EXPECT_EQ(Script.GetVariable("\xA7"
                                 "A"),
              "1");
    Script.LoadScript(own, nullptr, true, true);
    EXPECT_TRUE(Script.FVariables.empty());
    EXPECT_TRUE(Script.FObj->FMeshName.empty());
    EXPECT_TRUE(Script.FObj->FAnimations.empty());
}

} // namespace

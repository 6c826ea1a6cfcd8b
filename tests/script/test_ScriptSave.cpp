// Saving a script: its own lines to a new file, into a new archive, replacing its entry in
// place and inserting it into another archive; every other entry stays, and a write that
// fails midway leaves the archive and its backup whole.
#include "script/u_ScriptSave.h"
#include "tests/archive/PakTestEnv.h"
#include "tests/script/EditScript.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace {

const std::string kOld = "ON INIT {\r\n  SET \xA7" "a 1\r\n  ACCEPT\r\n}\r\n";

class ScriptSaveTest : public TPakTestEnv {
protected:
    // The archive "a.pak" with the script and two neighbours, loaded; the script shows it
    // merged with an inherited line and one own line edited.
    void SetUp() override {
        TPakTestEnv::SetUp();
        Pak = WritePak("a.pak", {{"GRAPH\\obj3d\\fig\\fig.asl", Imploded(kOld), 1, int32_t(kOld.size())},
                                 {"GRAPH\\obj3d\\fig\\fig.ftl", "model bytes"},
                                 {"GRAPH\\obj3d\\other.asl", "ON MAIN {\r\n}\r\n"}});
        Load(Pak);
        Script.FNode = Node("GRAPH\\obj3d\\fig\\fig.asl");
        ASSERT_NE(Script.FNode, nullptr);
        Script.FScriptPath = GetNodePath(Script.FNode);
        SetLines(Script, {"ON INIT {", "  SET \xA7" "a 2", "*  PLAY \"x\"", "  ACCEPT", "}"}, 1);
    }
    std::vector<std::string> FolderListing() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(Game()))
            if (e.is_regular_file()) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    const std::string kNew = "ON INIT {\r\n  SET \xA7" "a 2\r\n  ACCEPT\r\n}\r\n";
    std::string Pak;
    TScriptObj Script;
};

TEST_F(ScriptSaveTest, ToANewFile) {
    const std::string folder = ScriptSaveFolder(Script, Game());
    EXPECT_EQ(fs::path(folder), fs::path(Game()) / "GRAPH" / "obj3d" / "fig");
    EXPECT_EQ(ScriptFileName(Script), "fig.asl");
    fs::create_directories(folder);
    const std::string file = folder + "/fig.asl";
    SaveScriptToFile(Script, file);
    EXPECT_EQ(FileBytes(file), kNew); // only the own lines
}

TEST_F(ScriptSaveTest, IntoANewArchive) {
    const std::string fresh = Game() + "new.pak";
    SaveScriptToPak(Script, fresh, Tree, nullptr);
    const auto all = Contents(fresh);
    EXPECT_EQ(all, (std::map<std::string, std::string>{{"GRAPH\\obj3d\\fig\\fig.asl", kNew}}));
    EXPECT_FALSE(fs::exists(PakBackupName(fresh)));
}

TEST_F(ScriptSaveTest, ReplacingTheEntryInPlace) {
    const auto before = Contents(Pak);
    Load(Pak);
    Script.FNode = Node("GRAPH\\obj3d\\fig\\fig.asl");
    const std::string oldBytes = FileBytes(Pak);
    SaveScriptToPak(Script, Pak, Tree, nullptr);
    // The reloaded tree reads the new text through the same node.
    EXPECT_EQ(Node("GRAPH\\obj3d\\fig\\fig.asl"), Script.FNode);
    EXPECT_EQ(Read("GRAPH\\obj3d\\fig\\fig.asl"), kNew);
    auto after = Contents(Pak);
    EXPECT_EQ(after["GRAPH\\obj3d\\fig\\fig.asl"], kNew);
    after["GRAPH\\obj3d\\fig\\fig.asl"] = kOld;
    EXPECT_EQ(after, before); // every other entry unchanged
    EXPECT_EQ(FileBytes(PakBackupName(Pak)), oldBytes);
}

TEST_F(ScriptSaveTest, InsertingIntoAnotherArchive) {
    const std::string other = WritePak("b.pak", {{"SFX\\a.wav", "RIFF...."},
                                                  {"GRAPH\\obj3d\\zzz.asl", "x"}});
    const auto before = Contents(other);
    Load(Pak);
    Script.FNode = Node("GRAPH\\obj3d\\fig\\fig.asl");
    SaveScriptToPak(Script, other, Tree, nullptr);
    // The script's node now refers to the archive written.
    EXPECT_EQ(Script.FNode->Data->FPakFile, other);
    EXPECT_EQ(Read("GRAPH\\obj3d\\fig\\fig.asl"), kNew);
    auto after = Contents(other);
    EXPECT_EQ(after["GRAPH\\obj3d\\fig\\fig.asl"], kNew);
    after.erase("GRAPH\\obj3d\\fig\\fig.asl");
    EXPECT_EQ(after, before);
}

TEST_F(ScriptSaveTest, AFailureMidWriteLeavesTheArchiveAndItsBackupWhole) {
    SaveScriptToPak(Script, Pak, Tree, nullptr); // a backup exists now
    const std::string pakBytes = FileBytes(Pak), backupBytes = FileBytes(PakBackupName(Pak));
    Script.FLines[1].Text = "  SET \xA7" "a 3";
    for (int64_t failAt : {int64_t(0), int64_t(10), int64_t(pakBytes.size() - 8)}) {
        PakWriterFailAfter = failAt;
        EXPECT_THROW(SaveScriptToPak(Script, Pak, Tree, nullptr), EStreamError) << failAt;
        EXPECT_EQ(FileBytes(Pak), pakBytes);
        EXPECT_EQ(FileBytes(PakBackupName(Pak)), backupBytes);
        EXPECT_EQ(FolderListing(), (std::vector<std::string>{"a.pak", "a.~pak"}));
    }
    PakWriterFailAfter = -1;
    EXPECT_EQ(Read("GRAPH\\obj3d\\fig\\fig.asl"), kNew);
}

} // namespace

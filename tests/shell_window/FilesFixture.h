#pragma once
// The save dialog and the trash as the tests of saving and of user files answer them, and
// a start with an archive of the user's own named on the command line, with or without a
// game folder, in a home folder and a current folder of the test's own.
#include "WindowFixture.h"

#include "shell/u_MainEdit.h"
#include "tests/support/PakFixture.h"
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class TFakeSaveDialog : public ISaveDialog {
public:
    bool Execute(const TSaveDialogOptions& Options, std::string& FileName) override {
        Asked.push_back(Options);
        if (Answer.empty()) return false;
        FileName = Answer;
        return true;
    }
    std::string Answer; // empty: cancelled
    std::vector<TSaveDialogOptions> Asked;
};

class TRecordingTrash : public ITrash {
public:
    bool MoveToTrash(const std::string& File) override {
        Trashed.push_back(File);
        if (!Why.empty()) return false;
        std::error_code ec;
        return std::filesystem::remove(File, ec);
    }
    std::string LastError() const override { return Why; }
    std::vector<std::string> Trashed;
    std::string Why; // not empty: every move fails for this reason
};

// The user's own archive, "données.pak" (a UTF-8 name on disk), outside the game folder.
namespace OwnArchive {
inline const char* const Script = "GRAPH\\obj3d\\interactive\\items\\mine\\mine.asl";
inline const char* const ScriptFolder = "GRAPH/obj3d/interactive/items/mine";
inline const char* const ScriptText = "ON INIT {\r\n  ACCEPT\r\n}\r\n";
inline const char* const Entry = "MINE\\entry.txt";
inline const char* const EntryText = "from the archive";
inline const char* const Name = "donn\xC3\xA9"
                                "es.pak";
} // namespace OwnArchive

class OwnArchiveTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (const char* h = std::getenv("HOME")) OldHome = h;
        setenv("HOME", Home.Path().c_str(), 1);
        OldCwd = std::filesystem::current_path();
        std::filesystem::current_path(Cwd.Path());
        SavedParams = CommandLineParams;
        Options.SaveDialog = &SaveDialog;
        Options.Trash = &Trash;
        std::filesystem::create_directories(Elsewhere());
        std::ofstream(Pak(), std::ios::binary)
            << BuildPak({{OwnArchive::Script, OwnArchive::ScriptText},
                         {OwnArchive::Entry, OwnArchive::EntryText}},
                        Game.Key);
    }
    void TearDown() override {
        WindowTest::TearDown();
        CommandLineParams = SavedParams;
        std::filesystem::current_path(OldCwd);
        setenv("HOME", OldHome.c_str(), 1);
        unsetenv("WINEPREFIX");
    }
    // From now on the settings name no game folder and no registry holds one.
    void WithoutGameFolder() {
        setenv("WINEPREFIX", Wine.Path().c_str(), 1);
        std::ofstream(Game.Settings) << "[Pak]\nKey=" << Game.Key << "\n";
    }
    // Starts the window with Params as the command line (a window already there goes first).
    TTestWindow& StartWith(const std::vector<std::string>& Params) {
        Window.reset();
        CommandLineParams = Params;
        return Start();
    }
    std::filesystem::path Elsewhere() const { return Dir.Path() / "elsewhere"; }
    std::string Pak() const { return (Elsewhere() / OwnArchive::Name).string(); }

    TTempDir Home, Cwd, Wine;
    TFakeSaveDialog SaveDialog;
    TRecordingTrash Trash;

private:
    std::string OldHome;
    std::filesystem::path OldCwd;
    std::vector<std::string> SavedParams;
};

// Where the two save commands propose to write, what their dialogs ask for and what a
// cancel leaves; and, without a game folder, that no file outside the archives is taken
// for the user's own.
#include "FilesFixture.h"

#include "archive/u_PakRead.h"
#include "archive/u_PakWriter.h"
#include "platform/Files.h"
#include "platform/qt/TempFolder.h"
#include "script/u_ScriptView.h"
#include "shell/u_MainTree.h"
#include "tests/support/ScriptFixture.h"

#include <QAction>
#include <algorithm>
#include <map>

namespace fs = std::filesystem;

namespace {

// Everything below a folder, files and folders, as sorted relative paths.
std::vector<std::string> everythingBelow(const fs::path& Folder) {
    std::vector<std::string> all;
    for (const auto& e : fs::recursive_directory_iterator(Folder))
        all.push_back(fs::relative(e.path(), Folder).string());
    std::sort(all.begin(), all.end());
    return all;
}

// The names at the top of a folder, without the hidden ones that libraries make in a home
// folder (caches).
std::vector<std::string> ownEntries(const fs::path& Folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(Folder))
        if (e.path().filename().string()[0] != '.') names.push_back(e.path().filename().string());
    return names;
}

bool sameFolder(const std::string& A, const fs::path& B) {
    std::error_code ec;
    return fs::equivalent(A, B, ec);
}

enum class TPlace { ScriptFolder, Home };

TEST_F(OwnArchiveTest, SaveDialogsProposeTheScriptsOwnPlacesAndACancelWritesNothing) {
    const struct {
        const char* Name;
        bool GameFolder;
        bool OwnArchive;  // the command line names the user's archive, outside the game folder
        TPlace SaveStart; // where "Save to file ..." starts
    } cases[] = {
        {"the game's archive", true, false, TPlace::ScriptFolder},
        {"an archive elsewhere", true, true, TPlace::ScriptFolder},
        {"no game folder", false, true, TPlace::Home},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        if (!c.GameFolder) WithoutGameFolder();
        TTestWindow& w =
            StartWith(c.OwnArchive ? std::vector<std::string>{Pak()} : std::vector<std::string>{});
        ASSERT_EQ(ArxDir.empty(), !c.GameFolder);
        const std::string script = c.OwnArchive ? OwnArchive::Script : SampleScript::Instance;
        TTreeNode* node = Node(script);
        ASSERT_NE(node, nullptr);
        const std::string pak = node->Data->FPakFile;
        ASSERT_EQ(pak == Pak(), c.OwnArchive);
        const std::string pakBytes = ReadWholeFile(pak);
        const auto gameBefore = everythingBelow(Game.Folder);
        w.SelectNode(node);
        ASSERT_EQ(w.ActivePage(), pgScript);

        SaveDialog.Asked.clear();
        SaveDialog.Answer.clear(); // both cancelled
        w.imgSaveClick();
        w.imgPakClick();
        ASSERT_EQ(SaveDialog.Asked.size(), 2u);
        const TSaveDialogOptions& toFile = SaveDialog.Asked[0];
        EXPECT_EQ(toFile.Title, "Save to file");
        EXPECT_EQ(toFile.Filter, "Script files|*.asl");
        EXPECT_EQ(toFile.DefaultExt, "asl");
        EXPECT_TRUE(toFile.ConfirmOverwrite);
        EXPECT_EQ(toFile.FileName, c.OwnArchive ? "mine.asl" : "sample_figure.asl");
        const TSaveDialogOptions& toPak = SaveDialog.Asked[1];
        EXPECT_EQ(toPak.Title, "Save to pak");
        EXPECT_EQ(toPak.Filter, "pak files|*.pak");
        EXPECT_EQ(toPak.DefaultExt, "pak");
        EXPECT_FALSE(toPak.ConfirmOverwrite); // the archive is extended
        // The archive that holds the script, where it is, by its name on disk.
        EXPECT_EQ(toPak.FileName, c.OwnArchive ? OwnArchive::Name : "data.pak");
        EXPECT_TRUE(sameFolder(toPak.InitialDir, fs::path(pak).parent_path())) << toPak.InitialDir;

        // The script's folder under a game folder is made before the dialog opens, also on
        // a cancel; without one nothing is made anywhere, and the dialog starts at home.
        const std::string folder = script.substr(0, script.rfind('\\'));
        if (c.SaveStart == TPlace::ScriptFolder) {
            const auto made = ResolveFolderCaseless(ArxDir, folder);
            ASSERT_TRUE(made) << folder;
            EXPECT_TRUE(sameFolder(toFile.InitialDir, *made)) << toFile.InitialDir;
            EXPECT_TRUE(fs::is_empty(*made));
        } else {
            EXPECT_TRUE(sameFolder(toFile.InitialDir, Home.Path())) << toFile.InitialDir;
            EXPECT_EQ(everythingBelow(Game.Folder), gameBefore);
        }
        EXPECT_EQ(ownEntries(Home.Path()), std::vector<std::string>{});
        EXPECT_TRUE(fs::is_empty(Cwd.Path()));
        EXPECT_EQ(ReadWholeFile(pak), pakBytes);
        EXPECT_FALSE(fs::exists(PakBackupName(pak)));
        EXPECT_TRUE(Box.Messages.empty()) << Box.Messages.front();
        if (!c.OwnArchive) continue;

        // Accepted as proposed: the user's archive takes the script, and no other appears.
        SaveDialog.Answer = (fs::path(toPak.InitialDir) / toPak.FileName).string();
        w.imgPakClick();
        EXPECT_TRUE(Box.Messages.empty()) << Box.Messages.front();
        EXPECT_TRUE(fs::exists(PakBackupName(pak)));
        std::vector<std::string> expected = {fs::path(PakBackupName(pak)).filename().string(),
                                             OwnArchive::Name};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(everythingBelow(Elsewhere()), expected);
        EXPECT_FALSE(fs::exists(Game.Folder / OwnArchive::Name));
        TTreeNode* again = Node(script);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->Data->FPakFile, pak);
        TMemoryStream bytes;
        LoadNodeData(bytes, again);
        EXPECT_EQ(std::string(bytes.Bytes().begin(), bytes.Bytes().end()), OwnArchive::ScriptText);
        fs::remove(PakBackupName(pak));
    }
    // Without a game folder, a file chosen at home takes the script's own lines.
    SaveDialog.Answer = (Home.Path() / "mine.asl").string();
    Window->imgSaveClick();
    EXPECT_EQ(ReadWholeFile(Home.Path() / "mine.asl"), OwnArchive::ScriptText);
    EXPECT_TRUE(fs::is_empty(Cwd.Path()));
}

// Archives named relative to the current folder on the command line (vorkul paks/*.pak)
// holding the same paths: "Compress to Pak ..." proposes b.pak where it is, and after the
// save each node reads its own archive's bytes.
TEST_F(OwnArchiveTest, CompressToPakIntoAnArchiveNamedRelativeToTheCurrentFolder) {
    const std::string aText = "ON INIT {\r\n  SET #A 1\r\n  ACCEPT\r\n}\r\n";
    const std::string bText = "ON INIT {\r\n  SET #B 2\r\n  ACCEPT\r\n}\r\n";
    Cwd.Write("paks/a.pak",
              BuildPak({{OwnArchive::Script, aText}, {OwnArchive::Entry, "a's entry"}}, Game.Key));
    Cwd.Write(
        "paks/b.pak",
        BuildPak({{OwnArchive::Script, bText}, {OwnArchive::Entry, "b's own entry"}}, Game.Key));
    TTestWindow& w = StartWith({"paks/*.pak"});
    // The two nodes of one path, by the archive the command line named.
    auto byArchive = [&](const std::string& Path) {
        std::map<std::string, TTreeNode*> nodes;
        const TTreeNode* first = Node(Path);
        if (first)
            for (TTreeNode* n : w.ArxTree().SiblingsOf(first))
                if (n->Text == first->Text) nodes[n->Data->FPakFile] = n;
        return nodes;
    };
    auto scripts = byArchive(OwnArchive::Script), entries = byArchive(OwnArchive::Entry);
    ASSERT_EQ(scripts.size(), 2u);
    ASSERT_EQ(entries.size(), 2u);
    ASSERT_EQ(scripts.count("paks/b.pak"), 1u);

    w.SelectNode(scripts["paks/b.pak"]);
    ASSERT_EQ(w.ActivePage(), pgScript);
    w.Memo->setFocus();
    w.Memo->SetSelectedRow(0);
    w.Memo->FCaretCol = 0;
    QTest::keyClicks(w.Memo, "x");
    SaveDialog.Answer.clear();
    w.imgPakClick();
    ASSERT_EQ(SaveDialog.Asked.size(), 1u);
    const TSaveDialogOptions& proposed = SaveDialog.Asked[0];
    EXPECT_EQ(proposed.FileName, "b.pak");
    EXPECT_TRUE(sameFolder(proposed.InitialDir, Cwd.Path() / "paks")) << proposed.InitialDir;
    SaveDialog.Answer = (fs::path(proposed.InitialDir) / proposed.FileName).string();
    w.imgPakClick();
    EXPECT_TRUE(Box.Messages.empty()) << Box.Messages.front();

    auto read = [](TTreeNode* N) {
        TMemoryStream s;
        LoadNodeData(s, N);
        return std::string(s.Bytes().begin(), s.Bytes().end());
    };
    EXPECT_EQ(byArchive(OwnArchive::Script).size(), 2u);
    EXPECT_EQ(read(scripts["paks/a.pak"]), aText);
    EXPECT_EQ(read(scripts["paks/b.pak"]), "x" + bText);
    EXPECT_EQ(read(entries["paks/a.pak"]), "a's entry");
    EXPECT_EQ(read(entries["paks/b.pak"]), "b's own entry");
    // a's script shows its own text again.
    w.SelectNode(scripts["paks/a.pak"]);
    ASSERT_TRUE(WaitForRepaint(*w.Memo));
    KeepScreen("compress-to-pak-relative");
}

// A file beside the archive in the current folder, at an entry's path, is not the user's
// copy of that entry, and a cfg.ini there sets no language.
TEST_F(OwnArchiveTest, WithoutAGameFolderNoFileOutsideTheArchivesIsTheUsers) {
    WithoutGameFolder();
    Cwd.Write("MINE/entry.txt", "the user's own");
    Cwd.Write("cfg.ini", "[LANGUAGE]\nstring=\"francais\"\n");
    const auto cwdBefore = everythingBelow(Cwd.Path());
    TTestWindow& w = StartWith({Pak()});
    EXPECT_EQ(ArxDir, "");
    EXPECT_EQ(Language, "");
    TTreeNode* entry = Node(OwnArchive::Entry);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(w.tvDirGetImageIndex(entry), tiPakEntry);
    TMemoryStream bytes;
    LoadNodeData(bytes, entry);
    EXPECT_EQ(std::string(bytes.Bytes().begin(), bytes.Bytes().end()), OwnArchive::EntryText);

    w.SelectNode(entry);
    w.popoTVPopup();
    EXPECT_FALSE(w.mnuDeleteUserFile->isVisible());
    w.mnuDeleteUserFileClick();
    EXPECT_TRUE(Trash.Trashed.empty());
    EXPECT_TRUE(Box.Questions.empty());

    // The double-click opens the archive's copy, written into the run's own folder.
    w.tvDirDblClick();
    ASSERT_EQ(Opener.Opened.size(), 1u);
    EXPECT_EQ(Opener.Opened[0].rfind(RunTempFolder(), 0), 0u) << Opener.Opened[0];
    EXPECT_EQ(ReadWholeFile(Opener.Opened[0]), OwnArchive::EntryText);
    EXPECT_EQ(everythingBelow(Cwd.Path()), cwdBefore);
    EXPECT_EQ(ReadWholeFile(Cwd.Path() / "MINE" / "entry.txt"), "the user's own");
    EXPECT_EQ(w.tvDirGetImageIndex(entry), tiPakEntry);
    EXPECT_TRUE(Box.Messages.empty()) << Box.Messages.front();

    // Without a parameter either the tree stays empty: the current folder, with an
    // archive and the game's program in it, is not read as a game folder.
    Cwd.Write("data.pak", BuildPak({{"HERE\\x.txt", "x"}}, Game.Key));
    Cwd.Write("Arx.exe", "");
    StartWith({});
    EXPECT_EQ(ArxDir, "");
    EXPECT_EQ(Window->ArxTree().Count(), 0u);
}

} // namespace

// The main window on a generated game folder: start-up, dispatch, page rules, resets,
// double-click, the Sound page's buttons and closing.
#include "WindowFixture.h"

#include "archive/u_PakPicture.h"
#include "archive/u_PakRead.h"
#include "platform/qt/SoundLib.h"
#include "platform/qt/TempFolder.h"
#include "scene/u_OglView.h"
#include "script/u_Script.h"
#include "shell/u_MainTree.h"
#include "tests/support/FtlFixture.h"
#include "tests/support/PakFixture.h"
#include "tests/support/PictureFixtures.h"
#include "tests/support/ScriptFixture.h"
#include "tests/support/WavFixture.h"

#include <QLabel>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <filesystem>
#include <fstream>
#include <functional>

namespace fs = std::filesystem;

namespace {
const char* const Crate = "GAME\\GRAPH\\OBJ3D\\INTERACTIVE\\ITEMS\\SAMPLE_CRATE\\SAMPLE_CRATE.FTL";

// Compares each node with the sibling before it, then does the same in every folder below. A
// result of 0 passes, so names that the comparison holds equal may stand side by side. The path in
// where grows by one name per level and serves only the failure text.
void checkOrder(const TNodeList& list, const std::string& where) {
    // Starts at 1 so that list[i - 1] exists; an empty list or a single node has no pair to
    // compare.
    for (size_t i = 1; i < list.size(); ++i)
        EXPECT_LE(CompareTreeNodes(list[i - 1], list[i]), 0)
            << where << ": " << list[i - 1]->Text << " before " << list[i]->Text;
    for (const TTreeNode* n : list) checkOrder(n->Children, where + "\\" + n->Text);
}

// Odd names the dispatch must take as they are.
void addOddArchive(const TSampleGame& g) {
    // Whole wave bytes shared by two entries, so "SFX\WAV" and "SFX\second.wav" differ in name
    // only and any difference in their pages comes from the name.
    const std::string wav = BuildWav(ToneSamples(500, 300));
    const std::vector<TPakFixtureEntry> entries = {
        {"SFX\\WAV", wav},
        {"SFX\\a.b.asl", "ON INIT { ACCEPT }\r\n"},
        {"SFX\\second.wav", wav},
        {"SFX\\broken.wav", "RIFF\x04\0\0\0WAVEjunk"},
        {"SFX\\broken.bmp", "BM not a bitmap at all"},
        {"GRAPH\\obj3d\\interactive\\items\\box.ftl", "not read yet"},
        {"GRAPH\\levels\\level1\\anything.fts", "any entry of the sample level's folder"},
    };
    // The stream is a temporary, closed at the end of this statement, so the archive is complete
    // on disk when the caller goes on to Start().
    std::ofstream(g.Folder / "odd.pak", std::ios::binary) << BuildPak(entries, g.Key);
}
} // namespace

// Checks the state before any selection: the caption, the one visible tab, the globals set from
// the game folder and the tree with its order and icons.
TEST_F(WindowTest, StartsWithOnlyInfoAndTheTreeFilledInOrder) {
    TTestWindow& w = Start();
    EXPECT_EQ(w.windowTitle().toStdString(),
              "Vorkul Viewer for Arx Fatalis. " + GetVersionString());
    EXPECT_EQ(w.CaptionText(), w.windowTitle().toStdString());
    EXPECT_EQ(VisibleTabs(), std::vector<int>{pgInfo});
    EXPECT_EQ(w.ActivePage(), pgInfo);
    // ArxDir is absolute and ends with a slash; with no game folder it is the empty string, as the
    // command-line test below expects.
    EXPECT_EQ(ArxDir, fs::absolute(Game.Folder).string() + "/");
    EXPECT_EQ(Language, "english");
    EXPECT_TRUE(Box.Messages.empty());
    EXPECT_TRUE(SoundRunning());

    const TArxTree& tree = w.ArxTree();
    ASSERT_GT(tree.Count(), 10u);
    checkOrder(tree.Roots(), "");
    // rowCount() without a parent index counts the top-level rows only, hence the comparison with
    // Roots() and not with Count().
    EXPECT_EQ(w.TreeModel->rowCount(), int(tree.Roots().size()));
    std::vector<std::string> top;
    for (const TTreeNode* n : tree.Roots()) top.push_back(n->Text);
    // "Save" before "SFX" shows that the order ignores case: by plain byte values 'F' (0x46) comes
    // before 'a' (0x61), and "Save" would end up last.
    EXPECT_EQ(top,
              (std::vector<std::string>{"GAME", "GRAPH", "LOCALISATION", "Save", "SFX", "SPEECH"}));
    EXPECT_EQ(FindNodeExact(w.ArxTree(), SampleEntry::Hidden), nullptr);
    // Names equal but for case both show, in load order.
    TTreeNode* a = Node("GRAPH\\interface\\misc\\Alpha.txt");
    ASSERT_NE(a, nullptr);
    // The two names compare as equal, so checkOrder accepts them in either order; only this step
    // to the next sibling pins which one comes first.
    TTreeNode* next = a->NextSibling();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->Text, "ALPHA.txt");
    // The icons of the loose copy (other case on disk) and of the loose-only file.
    EXPECT_EQ(w.tvDirGetImageIndex(Node(SampleEntry::Overridden)), tiPakEntryOverridden);
    EXPECT_EQ(w.tvDirGetImageIndex(Node(SampleEntry::LooseOnly)), tiLooseFile);
    EXPECT_EQ(w.tvDirGetImageIndex(Node(SampleEntry::Tone)), tiPakEntry);
}

// Runs one table of entries through the dispatch and compares the visible tabs, the active page,
// the number of error boxes and the level toolbar for each.
TEST_F(WindowTest, DispatchShowsThePagesOfTheEntrysKind) {
    // The archive has to lie in the game folder before Start(), because the nodes looked up below
    // come from the tree filled at start-up.
    addOddArchive(Game);
    TTestWindow& w = Start();
    // Tabs lists the visible pages in the order VisibleTabs() gives them, and Active is the one in
    // front. Error means exactly one message box, so an entry that merely has nothing to show
    // keeps it false.
    struct TCase {
        const char* Path; // none: no node
        std::vector<int> Tabs;
        int Active;
        bool Error;
        bool LevelBar = false; // the level toolbar shows
    };
    const TCase cases[] = {
        {SampleEntry::Tone, {pgInfo, pgSound}, pgSound, false},
        {"GRAPH\\interface\\misc\\disc_4bit.bmp", {pgInfo, pgImage}, pgImage, false},
        {"GRAPH\\obj3d\\textures\\stone_disc.jpg", {pgInfo, pgImage}, pgImage, false},
        {"GRAPH\\obj3d\\textures\\torch_rle.tga", {pgInfo, pgImage}, pgImage, false},
        {SampleEntry::Script, {pgInfo, pgImage, pgScript}, pgScript, false}, // and its icon
        {"GRAPH\\obj3d\\interactive\\NPC\\human_base\\human_base.asl",
         {pgInfo, pgScript},
         pgScript,
         false},
        {SampleScript::Instance, {pgInfo, pgScript, pg3D}, pgScript, false}, // and its model
        // An entry that is not a model says so on the Info page.
        {"GRAPH\\obj3d\\interactive\\items\\box.ftl", {pgInfo}, pgInfo, false},
        {Crate, {pgInfo, pg3D}, pg3D, false},
        {"SFX\\broken.bmp", {pgInfo}, pgInfo, true},
        {"SFX\\WAV", {pgInfo, pgSound}, pgSound, false}, // no "." : the whole name
        {"SFX\\a.b.asl", {pgInfo}, pgInfo, false},       // extension B.ASL
        {SampleEntry::Overridden, {pgInfo}, pgInfo, false},
        {"GRAPH", {pgInfo}, pgInfo, false},
        {nullptr, {pgInfo}, pgInfo, false},
        // The folder's name decides: any entry there loads the sample level level1.
        {"GRAPH\\levels\\level1\\anything.fts", {pgInfo, pg3D}, pg3D, false, true},
        {"SFX\\broken.wav", {pgInfo}, pgInfo, true},
    };
    for (const auto& c : cases) {
        // A page that stays visible also stays active, so a case could inherit its page from the
        // one before. After torch_rle.tga, for example, the script with an icon would open on
        // Image instead of the expected Script.
        w.SelectNode(FindNodeExact(w.ArxTree(), "LOCALISATION")); // from the Info page
        // Cleared after the step through LOCALISATION, so the count below belongs to this case
        // alone.
        Box.Messages.clear();
        w.SelectNode(c.Path ? Node(c.Path) : nullptr);
        const char* name = c.Path ? c.Path : "(none)";
        EXPECT_EQ(VisibleTabs(), c.Tabs) << name;
        EXPECT_EQ(w.ActivePage(), c.Active) << name;
        EXPECT_EQ(Box.Messages.size(), c.Error ? 1u : 0u) << name;
        // isHidden() reports the toolbar's own hidden flag. isVisible() would also be false
        // whenever the page around it is not showing.
        EXPECT_EQ(!w.pnlZapLevel->isHidden(), c.LevelBar) << name;
    }
}

// A model or TGA entry that does not hold a whole model or a picture that can be read says on
// the Info page what is wrong with it, with the entry's path: the 3D page comes only when there
// are faces to show, behind it, and the Image page only with a picture.
TEST_F(WindowTest, AModelOrPictureThatIsNotWholeSaysWhyOnTheInfoPage) {
    const std::string whole = BuildFtl(GridModel(2, 2));
    const TBytes tga = WriteTga(MakePatternBitmap(4, 3, 24));
    // Bytes 12 to 15 of a TGA header hold width and height as two 16-bit numbers, so four 0xFF
    // bytes give 65535 for both while the pixel data stays that of a 4 x 3 picture.
    std::string huge(tga.begin(), tga.end()); // claims 65535 x 65535 with a few pixels' bytes
    huge[12] = huge[13] = huge[14] = huge[15] = char(0xFF);
    std::string mapped(tga.begin(), tga.end()); // a colour-mapped picture (type 1)
    mapped[2] = 1;
    // The first face's third corner is pointed at vertex 40. The bytes are complete, so this case
    // reaches the check of the model's contents and not the one for its length, and it is the only
    // row that expects a message box.
    TFtlModel badFace = GridModel(1, 1);
    badFace.Faces[0].Vertex[2] = 40;
    const std::string folder = "GAME\\GRAPH\\OBJ3D\\INTERACTIVE\\ITEMS\\ODD\\";
    // An empty Info marks an entry that shows normally, on the last page of its Tabs. Otherwise
    // the Info page is in front and its text must contain Info. Compare cut.ftl, which stops at
    // 600 bytes and gets no 3D page, with end.ftl, which lacks only its last 4 bytes and still has
    // one behind Info.
    const struct {
        const char* Name;
        std::string Bytes;
        std::vector<int> Tabs;
        const char* Info; // its start ("Nothing to show for " and the path come first)
        bool Error;
    } cases[] = {
        {"whole.ftl", whole, {pgInfo, pg3D}, "", false},
        {"text.ftl", "just some text", {pgInfo}, "it does not begin with \"FTL\"", false},
        {"cut.ftl", whole.substr(0, 600), {pgInfo}, "it is cut short: it holds 600 bytes", false},
        {"end.ftl", whole.substr(0, whole.size() - 4), {pgInfo, pg3D}, "it is cut short", false},
        {"bad.ftl", BuildFtl(badFace), {pgInfo}, "Invalid model data", true},
        {"whole.tga", std::string(tga.begin(), tga.end()), {pgInfo, pgImage}, "", false},
        {"huge.tga", huge, {pgInfo}, "it is not a TGA picture that can be read", false},
        {"mapped.tga", mapped, {pgInfo}, "it is not a TGA picture that can be read", false},
    };
    std::vector<TPakFixtureEntry> entries;
    // The archive is built from the same table the checks walk, so a new row needs no other change
    // to get its entry.
    for (const auto& c : cases) entries.push_back({folder + c.Name, c.Bytes});
    std::ofstream(Game.Folder / "odd.pak", std::ios::binary) << BuildPak(entries, Game.Key);
    TTestWindow& w = Start();
    for (const auto& c : cases) {
        // Sound is in none of the rows' Tabs, so every case has to leave the current page, and
        // none can pass by staying where the previous one ended.
        w.SelectNode(Node(SampleEntry::Tone));
        Box.Messages.clear();
        const std::string path = folder + c.Name;
        w.SelectNode(Node(path));
        EXPECT_EQ(VisibleTabs(), c.Tabs) << c.Name;
        const std::string info = w.lblInfo->text().toStdString();
        if (!*c.Info) {
            EXPECT_EQ(w.ActivePage(), c.Tabs.back()) << c.Name;
            EXPECT_EQ(info, "") << c.Name;
            continue;
        }
        EXPECT_EQ(w.ActivePage(), pgInfo) << c.Name;
        // Error picks the opening words. For text.ftl the expected start is "Nothing to show for
        // ", the entry's full path, then ": ".
        const std::string head = (c.Error ? "Cannot show " : "Nothing to show for ") + path + ": ";
        EXPECT_EQ(info.substr(0, head.size()), head) << info;
        // The reason is looked for anywhere in the text, so the message may say more around it
        // than the table holds.
        EXPECT_NE(info.find(c.Info), std::string::npos) << info;
        EXPECT_EQ(Box.Messages.size(), c.Error ? 1u : 0u) << c.Name;
        // Name is a const char*; without the std::string, == would compare addresses and not the
        // letters.
        if (std::string(c.Name) == "cut.ftl") {
            ASSERT_TRUE(WaitForRepaint(*w.lblInfo));
            KeepScreen("model-cut-short");
        }
    }
}

// Walks through selections in a fixed order, each check depending on the page the previous step
// left in front.
TEST_F(WindowTest, ActivePageStaysWhenItsTabStaysVisible) {
    addOddArchive(Game);
    TTestWindow& w = Start();
    w.SelectNode(Node(SampleEntry::Tone));
    EXPECT_EQ(w.ActivePage(), pgSound);
    w.SelectNode(Node("SFX\\second.wav"));
    EXPECT_EQ(w.ActivePage(), pgSound);
    // Info is visible for every entry, so if the stay rule covered it, no selection could ever
    // leave it. The next selection has to go to Sound again.
    w.nbView->setCurrentIndex(pgInfo); // the user picks "Info": the default page wins again
    w.SelectNode(Node(SampleEntry::Tone));
    EXPECT_EQ(w.ActivePage(), pgSound);
    w.SelectNode(Node(SampleEntry::Overridden));
    EXPECT_EQ(w.ActivePage(), pgInfo);
    // On "Image", a script with an icon keeps it; a picture keeps it.
    w.SelectNode(Node("GRAPH\\interface\\misc\\disc_8bit.bmp"));
    ASSERT_EQ(w.ActivePage(), pgImage);
    // The same entry opens on Script when it is selected from Info, as the dispatch test shows;
    // here Image is in front and the script's icon keeps that tab visible.
    w.SelectNode(Node(SampleEntry::Script));
    EXPECT_EQ(w.ActivePage(), pgImage);
    w.SelectNode(Node("GRAPH\\obj3d\\textures\\torch.tga"));
    EXPECT_EQ(w.ActivePage(), pgImage);
    EXPECT_TRUE(Box.Messages.empty());
}

TEST_F(WindowTest, EveryPictureOfTheSampleShows) {
    TTestWindow& w = Start();
    int pictures = 0;
    // A std::function, because the lambda calls itself by name, which a plain auto variable could
    // not do inside its own initializer.
    std::function<void(const TNodeList&)> visit = [&](const TNodeList& list) {
        for (TTreeNode* n : list) {
            visit(n->Children);
            const std::string ext = DispatchExtension(n->Text);
            // The extensions are compared in upper case without a dot, and a name with no dot
            // counts as a whole. The IsFolder() test therefore keeps out a folder that happens to
            // be called "BMP".
            if (n->IsFolder() || (ext != "BMP" && ext != "JPG" && ext != "TGA")) continue;
            w.SelectNode(n);
            EXPECT_EQ(w.ActivePage(), pgImage) << n->Text;
            EXPECT_FALSE(w.img->Shown().isNull()) << n->Text;
            ++pictures;
        }
    };
    visit(w.ArxTree().Roots());
    // A lower bound on the count, so the test cannot pass on a walk that found no pictures.
    EXPECT_GE(pictures, 15);
    // The text after << is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(Box.Messages.empty()) << Box.Messages.front();
}

// Starts from a page that worked, so the Sound tab has to be taken away again when the next entry
// fails, and not merely stay hidden.
TEST_F(WindowTest, FailedReadShowsOnlyInfoAndTheError) {
    addOddArchive(Game);
    TTestWindow& w = Start();
    w.SelectNode(Node(SampleEntry::Tone));
    ASSERT_EQ(w.ActivePage(), pgSound);
    w.SelectNode(Node("SFX\\broken.wav"));
    EXPECT_EQ(VisibleTabs(), std::vector<int>{pgInfo});
    EXPECT_EQ(w.ActivePage(), pgInfo);
    ASSERT_EQ(Box.Messages.size(), 1u);
    // The message names the temporary file the sound is played from, not the entry that was
    // selected.
    EXPECT_NE(Box.Messages[0].find("Vorkul.Wav"), std::string::npos) << Box.Messages[0];
}

// Selecting a folder has nothing of its own to show, so whatever changes afterwards is the work of
// the reset that begins each dispatch.
TEST_F(WindowTest, HeadResetsWhatThePreviousSelectionShowed) {
    TTestWindow& w = Start();
    w.SelectNode(Node(SampleEntry::Tone));
    // The folder string is joined directly to the file name, so RunTempFolder() has to end with a
    // separator.
    const fs::path wav = RunTempFolder() + "Vorkul.Wav";
    EXPECT_TRUE(fs::exists(wav));
    EXPECT_EQ(w.mpWav->Player.FileName, wav.string());
    EXPECT_TRUE(w.mpWav->Player.IsOpen());
    EXPECT_EQ(w.mpWav->Player.State(), TWavPlayer::TState::Stopped); // opened, not started
    // The sound is started so that the reset meets a player in use; the file must be gone and the
    // player closed even then.
    w.mpWav->Click(TMPBtnType::btPlay);

    w.Calls.clear();
    w.SelectNode(Node("GRAPH"));
    EXPECT_FALSE(fs::exists(wav));
    EXPECT_FALSE(w.mpWav->Player.IsOpen());
    EXPECT_TRUE(w.mpWav->Player.FileName.empty());
    // The whole list is compared, so an added, dropped or reordered call fails here.
    // FreeHintWindow at the end belongs to the page change, which the last check of this test
    // shows on its own.
    EXPECT_EQ(w.Calls,
              (std::vector<std::string>{"ClearHistory", "ClearShownScript", "ClearScriptRows",
                                        "ClearLevel", "ClearTextureCache", "FreeHintWindow"}));
    EXPECT_EQ(VisibleTabs(), std::vector<int>{pgInfo});
    EXPECT_FALSE(w.timerBlink->isActive());
    EXPECT_FALSE(w.FPSTimer->isActive());
    EXPECT_EQ(w.windowTitle().toStdString(), w.CaptionText());
    // The dispatch ran the page change once (above); a tab the user picks runs it too.
    w.SelectNode(Node(SampleEntry::Tone));
    w.Calls.clear();
    w.nbView->setCurrentIndex(pgInfo);
    EXPECT_EQ(w.Calls, std::vector<std::string>{"FreeHintWindow"});
}

TEST_F(WindowTest, StopRewindsPauseResumes) {
    TTestWindow& w = Start();
    w.SelectNode(Node(SampleEntry::Tone));
    TWavPlayer& p = w.mpWav->Player;
    w.mpWav->Click(TMPBtnType::btPlay);
    // Waits until the position has moved; a pause at 0 would make the checks on resuming and
    // rewinding meaningless.
    ASSERT_TRUE(WaitFor([&] { return p.Position() > 0; })) << "the sound does not play";
    w.mpWav->Click(TMPBtnType::btPause);
    const int paused = p.Position();
    EXPECT_GT(paused, 0);
    w.mpWav->Click(TMPBtnType::btPlay);
    EXPECT_EQ(p.State(), TWavPlayer::TState::Playing);
    // Equality is allowed because no time need have passed since Play was pressed again.
    EXPECT_GE(p.Position(), paused);
    w.mpWav->Click(TMPBtnType::btStop);
    EXPECT_EQ(p.State(), TWavPlayer::TState::Stopped);
    EXPECT_EQ(p.Position(), 0);
    w.mpWav->Click(TMPBtnType::btPlay);
    EXPECT_EQ(p.State(), TWavPlayer::TState::Playing);
    // Had Stop kept the old place, the position would be at least the paused value. Reading it
    // straight after Play keeps it below.
    EXPECT_LT(p.Position(), paused);
}

TEST_F(WindowTest, DoubleClickOpensTheCopyOnDiskWithoutRewritingIt) {
    TTestWindow& w = Start();
    const fs::path copy = Game.Folder / "graph" / "Interface" / "misc" / "NOTICE.TXT";
    // Taken before the double-clicks, so that a rewrite with identical bytes would still show up
    // as a new time.
    const auto before = fs::last_write_time(copy);
    w.SelectNode(Node(SampleEntry::Overridden));
    // The handler takes no node and works on the selected one, so each call needs its SelectNode()
    // first.
    w.tvDirDblClick();
    w.SelectNode(Node(SampleEntry::LooseOnly));
    w.tvDirDblClick();
    w.SelectNode(Node("GRAPH")); // folders open nothing
    w.tvDirDblClick();
    // Three double-clicks, two files: the folder adds nothing to the list.
    ASSERT_EQ(Opener.Opened.size(), 2u);
    EXPECT_EQ(fs::path(Opener.Opened[0]), fs::absolute(copy));
    EXPECT_EQ(fs::path(Opener.Opened[1]), fs::absolute(Game.Folder / "Save" / "readme_loose.txt"));
    EXPECT_EQ(fs::last_write_time(copy), before);
    std::ifstream in(copy);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "Notice as the user changed it.\r\n");
    EXPECT_TRUE(Box.Messages.empty());
}

// When the desktop has no program for the file, a message names it.
TEST_F(WindowTest, DoubleClickThatNoProgramOpensSaysSo) {
    TTestWindow& w = Start();
    Opener.Answer = false;
    w.SelectNode(Node(SampleEntry::LooseOnly));
    w.tvDirDblClick();
    ASSERT_EQ(Opener.Opened.size(), 1u);
    ASSERT_EQ(Box.Messages.size(), 1u);
    EXPECT_EQ(Box.Messages[0], "No program could open " + Opener.Opened[0] + ".");
    EXPECT_EQ(fs::path(Opener.Opened[0]), fs::absolute(Game.Folder / "Save" / "readme_loose.txt"));
}

TEST_F(WindowTest, DoubleClickWritesTheEntryUnderTheGameFolderThenOpensIt) {
    TTestWindow& w = Start();
    TTreeNode* tone = Node(SampleEntry::Tone);
    // Confirms that the entry has no copy on disk yet; otherwise the double-click would open that
    // copy and write nothing.
    ASSERT_EQ(w.tvDirGetImageIndex(tone), tiPakEntry);
    w.SelectNode(tone);
    w.tvDirDblClick();
    const fs::path written = fs::absolute(Game.Folder / "SFX" / "tone_a4.wav");
    ASSERT_EQ(Opener.Opened.size(), 1u);
    EXPECT_EQ(fs::path(Opener.Opened[0]), written);
    TMemoryStream entry;
    LoadNodeData(entry, tone); // the loose copy now answers, with the same bytes
    std::ifstream in(written, std::ios::binary);
    const std::string disk((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(disk, BuildWav(ToneSamples(440.0, 1500)));
    // With the line above, this ties three sources together: the generated wave, the file on disk
    // and what LoadNodeData returns.
    EXPECT_EQ(std::string(entry.Bytes().begin(), entry.Bytes().end()), disk);
    // The same node changes its icon in the running window, without the tree being loaded again.
    EXPECT_EQ(w.tvDirGetImageIndex(tone), tiPakEntryOverridden);
    // An existing folder of another case is reused, not doubled.
    w.SelectNode(Node("GRAPH\\interface\\misc\\extra.txt"));
    w.tvDirDblClick();
    EXPECT_TRUE(fs::exists(Game.Folder / "graph" / "Interface" / "misc" / "extra.txt"));
    // Tells the two spellings apart only on a file system that distinguishes case, where a second
    // folder could appear beside "graph".
    EXPECT_FALSE(fs::exists(Game.Folder / "GRAPH"));
    EXPECT_TRUE(Box.Messages.empty());
}

TEST_F(WindowTest, NegativeFollowsTheCheckMark) {
    TTestWindow& w = Start();
    TBitmap p;
    p.Width = 3;
    p.Height = 1;
    p.BitsPerPixel = 24;
    // Three pixels of 3 bytes fill 9 bytes, and the row is padded to 12. Bytes 9 to 11 are thus
    // padding, which inverting must leave as it is.
    p.Stride = 12;
    p.Pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // The window gets its own copy, so p keeps the original bytes to compare with later.
    w.ShowBitmap(std::make_unique<TBitmap>(p));
    EXPECT_EQ(w.img->Picture().Pixels, p.Pixels);
    w.mnuNegatifClick();
    EXPECT_TRUE(w.mnuNegatif->isChecked());
    // Each colour byte becomes 255 minus itself: 1 turns into 254 here, and the 9 at index 8 into
    // 246 further down.
    EXPECT_EQ(w.img->Picture().Pixels[0], 254);
    EXPECT_EQ(w.img->Picture().Pixels[9], 10);  // padding left alone
    w.ShowBitmap(std::make_unique<TBitmap>(p)); // a newly shown picture is inverted at once
    EXPECT_EQ(w.img->Picture().Pixels[8], 246);
    w.mnuNegatifClick();
    EXPECT_FALSE(w.mnuNegatif->isChecked());
    // Inverting twice restores the bytes exactly, 255 - 254 = 1, so clearing the check mark brings
    // back the original picture.
    EXPECT_EQ(w.img->Picture().Pixels, p.Pixels);
    w.mnuTransparentClick();
    EXPECT_TRUE(w.mnuTransparent->isChecked());
    EXPECT_TRUE(w.img->Transparent());
    w.mnuTransparentClick();
    EXPECT_FALSE(w.mnuTransparent->isChecked());
}

TEST_F(WindowTest, SoundPageCentresItsPictureAndButtons) {
    TTestWindow& w = Start();
    // One size has room to spare and one is narrower than the 85-pixel buttons. (301 - 85) / 2
    // gives 108; (60 - 85) / 2 is -25 / 2, which C++ rounds toward zero to -12.
    for (const auto& [width, height] : {std::pair{301, 200}, std::pair{60, 100}}) {
        w.tbWav->resize(width, height); // a hidden page hears of it when shown
        w.FormResize();
        const int ih = w.imgSon->height();
        EXPECT_EQ(w.imgSon->x(), (width - w.imgSon->width()) / 2);
        EXPECT_EQ(w.imgSon->y(), (height - ih) / 2);
        EXPECT_EQ(w.mpWav->x(), (width - 85) / 2); // -12 when narrower than the buttons
        EXPECT_EQ(w.mpWav->y(), w.imgSon->y() + ih + 6);
    }
}

TEST_F(WindowTest, CloseStopsTheSoundLibrary) {
    TTestWindow& w = Start();
    w.SelectNode(Node(SampleEntry::Tone));
    // Closing has to release the open sound as well as the library; the window object itself is
    // still there to be asked afterwards.
    w.close();
    EXPECT_FALSE(SoundRunning());
    EXPECT_FALSE(w.mpWav->Player.IsOpen());
}

TEST_F(WindowTest, ArchiveErrorIsShownAndTheWindowOpens) {
    // Replaces the whole settings file before Start(). The folder is valid and only the key is
    // malformed, so the one expected message can come from nothing else.
    std::ofstream(Game.Settings) << "[Game]\nFolder=" << fs::absolute(Game.Folder).string()
                                 << "\n[Pak]\nKey=TOO-SHORT\n";
    TTestWindow& w = Start();
    ASSERT_EQ(Box.Messages.size(), 1u);
    EXPECT_NE(Box.Messages[0].find("118 upper-case letters and digits"), std::string::npos)
        << Box.Messages[0];
    // The error does not end the start-up: the window is up, with the Info page alone.
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(VisibleTabs(), std::vector<int>{pgInfo});
}

// With no game folder, the archive the command line names is still read.
TEST_F(WindowTest, CommandLineArchiveLoadsWithoutAGameFolder) {
    // Both folders must outlive Start(): one is the empty Wine prefix, the other holds the archive
    // outside any game folder.
    TTempDir wine, other;
    setenv("WINEPREFIX", wine.Path().c_str(), 1); // no registry to find a folder in
    std::ofstream(Game.Settings) << "[Pak]\nKey=" << Game.Key << "\n";
    const std::string pak = other.Dir() + "mine.pak";
    std::ofstream(pak, std::ios::binary) << BuildPak({{"MINE\\entry.txt", "x"}}, Game.Key);
    const std::vector<std::string> saved = CommandLineParams;
    CommandLineParams = {pak};
    TTestWindow& w = Start();
    // Put back before the first check, since a failing ASSERT leaves the test at once and would
    // otherwise pass the changed parameters on to later tests.
    CommandLineParams = saved;
    unsetenv("WINEPREFIX");
    EXPECT_EQ(ArxDir, "");
    EXPECT_TRUE(Box.Messages.empty());
    TTreeNode* n = FindNodeExact(w.ArxTree(), "MINE\\entry.txt");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->Data->FPakFile, pak);
    // Two nodes, the folder MINE and its entry, so nothing else was loaded.
    EXPECT_EQ(w.ArxTree().Count(), 2u);
}

// The real window shows a selected picture: its pixels reach the screen, centred.
TEST_F(WindowTest, SelectedPictureIsOnTheScreen) {
    TTestWindow& w = Start();
    const char* path = "GRAPH\\interface\\misc\\arx_disc.bmp";
    w.SelectNode(Node(path));
    ASSERT_TRUE(Box.Messages.empty()) << Box.Messages[0];
    EXPECT_EQ(VisibleTabs(), (std::vector<int>{pgInfo, pgImage}));
    ASSERT_EQ(w.ActivePage(), pgImage);
    // Reads the entry a second time, apart from the widget, to have the pixels the screen should
    // show.
    const std::unique_ptr<TBitmap> expected = LoadBmpNode(Node(path));
    ASSERT_EQ(expected->Width, 256);
    // Lets pending layout and paint events run before the window is grabbed.
    QCoreApplication::processEvents();
    const QImage shot = w.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    KeepScreen("shell-picture");
    // The top left corner of the centred 256 x 192 picture, in window coordinates, because the
    // grab covers the whole window.
    const QPoint origin =
        w.img->mapTo(&w, QPoint((w.img->width() - 256) / 2, (w.img->height() - 192) / 2));
    // The grab holds device pixels while widget positions are logical ones. At a ratio of 2,
    // logical x = 100 is read at pixel 200.
    const double ratio = shot.devicePixelRatio();
    auto at = [&](int x, int y) {
        return shot.pixelColor(int((origin.x() + x) * ratio), int((origin.y() + y) * ratio));
    };
    int checked = 0;
    // Rows 8, 31 and so on to 169 make 8, columns 5 to 253 make 9: 72 samples, comfortably above
    // the 50 asked for below.
    for (int y = 8; y < 192; y += 23)
        for (int x = 5; x < 256; x += 31) {
            const TBgraQuad want = expected->PixelColor(x, y);
            const QColor got = at(x, y);
            EXPECT_EQ(got.red(), want.Red) << x << "," << y;
            EXPECT_EQ(got.green(), want.Green) << x << "," << y;
            EXPECT_EQ(got.blue(), want.Blue) << x << "," << y;
            ++checked;
        }
    EXPECT_GT(checked, 50);
    // With "Transparent", the black corner shows the page instead.
    ASSERT_EQ(at(1, 1), QColor(Qt::black));
    w.mnuTransparentClick();
    QCoreApplication::processEvents();
    const QImage keyed = w.grab().toImage();
    const QColor corner =
        keyed.pixelColor(int((origin.x() + 1) * ratio), int((origin.y() + 1) * ratio));
    EXPECT_NE(corner, QColor(Qt::black));
    const QPoint page = w.img->mapTo(&w, QPoint(2, 2)); // beside the picture
    // Compared with a point of the same grab beside the picture, so the test does not depend on
    // which colour the page has.
    EXPECT_EQ(corner, keyed.pixelColor(int(page.x() * ratio), int(page.y() * ratio)));
}

// A model entry shows on the 3D page: the panel draws it, the frame rate joins the caption,
// and leaving the page gives the caption back.
TEST_F(WindowTest, SelectedModelIsDrawnOnThe3DPage) {
    TTestWindow& w = Start();
    w.SelectNode(Node(Crate));
    ASSERT_TRUE(Box.Messages.empty()) << Box.Messages[0];
    ASSERT_EQ(w.ActivePage(), pg3D);
    ASSERT_NE(w.ShownScript(), nullptr);
    ASSERT_TRUE(w.ShownScript()->FObj->FLoaded);
    ASSERT_NE(pnlOgl, nullptr);
    EXPECT_TRUE(w.FPSTimer->isActive());
    // Frames, and one frame-rate caption (slow under load: wait for it, within reason).
    WaitFor([&] { return w.windowTitle().toStdString() != w.CaptionText(); });
    // The wait above may run out without a result, so this check is what actually fails when no
    // frame rate appears.
    EXPECT_NE(w.windowTitle().toStdString(), w.CaptionText());
    // rfind with position 0 can match only at the start, so this asks whether the title begins
    // with the plain caption.
    EXPECT_EQ(w.windowTitle().toStdString().rfind(w.CaptionText(), 0), 0u);
    const QImage frame = pnlOgl->grabFramebuffer();
    ASSERT_FALSE(frame.isNull());
    KeepScreen("shell-model");
    // The corner pixel is taken as the background, which holds as long as the model does not reach
    // it.
    const QColor clear = frame.pixelColor(1, 1);
    // Counts every fourth pixel in both directions, so 100 hits stand for roughly 1600 pixels of
    // the model.
    int drawn = 0;
    for (int y = 0; y < frame.height(); y += 4)
        for (int x = 0; x < frame.width(); x += 4)
            if (frame.pixelColor(x, y) != clear) ++drawn;
    EXPECT_GT(drawn, 100) << "the model did not reach the panel";
    w.SelectNode(Node("GRAPH"));
    // The script object and its FObj remain after the selection changes; only the model's contents
    // are dropped, so both pointers can still be followed here.
    EXPECT_FALSE(w.ShownScript()->FObj->FLoaded); // the head emptied the model
    EXPECT_FALSE(w.FPSTimer->isActive());
    EXPECT_EQ(w.windowTitle().toStdString(), w.CaptionText());
    EXPECT_TRUE(Box.Messages.empty());
}

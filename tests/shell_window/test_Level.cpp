// Levels in the real window: selecting any of a level's files loads the level of its folder
// onto the 3D page, with its objects, the load time and then the visible rooms in the
// caption; the view is culled through the portals.
#include "scene/u_Camera.h"
#include "scene/u_Level.h"
#include "scene/u_OglView.h"
#include "tests/shell_window/WindowFixture.h"
#include "tests/support/LevelFixture.h"

#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QScreen>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

namespace {

class LevelWindowTest : public WindowTest {};

int drawnPixels(const QImage& Frame) {
    const QColor clear = Frame.pixelColor(1, 1);
    int drawn = 0;
    for (int y = 0; y < Frame.height(); y += 4)
        for (int x = 0; x < Frame.width(); x += 4)
            if (Frame.pixelColor(x, y) != clear) ++drawn;
    return drawn;
}

} // namespace

TEST(LevelName, IsTheNameOfTheFolderThatHoldsTheEntry) {
    struct Case {
        const char* path;
        const char* name;
    };
    const Case cases[] = {
        {"GRAPH\\levels\\level1\\anything.fts", "level1"},
        {"GAME\\GRAPH\\LEVELS\\LEVEL1\\fast.fts", "LEVEL1"},
        {"GRAPH\\LEVELS\\level12\\level12.dlf", "level12"},
        {"level1\\x.dlf", "level1"},
        {"x.dlf", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(LevelName(c.path), c.name) << c.path;
}

TEST_F(LevelWindowTest, EachOfTheThreeFilesShowsTheSampleLevel) {
    TTestWindow& w = Start();
    for (const char* entry :
         {SampleEntry::LevelDlf, "GRAPH\\LEVELS\\LEVEL1\\level1.llf", SampleEntry::LevelFts}) {
        w.SelectNode(Node(entry));
        ASSERT_TRUE(Box.Messages.empty()) << Box.Messages[0];
        ASSERT_EQ(w.ActivePage(), pg3D) << entry;
        EXPECT_TRUE(w.pnlZapLevel->isVisible());
        ASSERT_TRUE(w.Level()->FLoaded);
        EXPECT_EQ(w.Level()->RoomCount(), 4);
        ASSERT_EQ(w.Level()->FObjects.size(), 2u);
        EXPECT_EQ(w.Level()->FObjects[0].first, "SAMPLE_LANTERN_0003");
        EXPECT_EQ(w.Level()->FObjects[1].first, "SAMPLE_CRATE_0001");
        for (const auto& o : w.Level()->FObjects) EXPECT_TRUE(o.second->FObj->FLoaded);
        const std::string caption = w.CaptionText();
        ASSERT_GE(caption.size(), 4u);
        EXPECT_EQ(caption.substr(caption.size() - 4), " ms ") << caption;
    }
    // The camera looks at the first object from one unit before it.
    EXPECT_FLOAT_EQ(Camera->FTarget.z, 2.0f);
    EXPECT_FLOAT_EQ(Camera->FEye.z, 1.0f);
    // Frames, and one frame-rate caption.
    WaitFor([&] { return w.windowTitle().toStdString().rfind("3 [", 0) == 0; });
    // Standing in the first room looking down the row: three rooms, not the side room.
    EXPECT_EQ(w.CaptionText(), "3");
    EXPECT_EQ(w.windowTitle().toStdString().rfind("3 [", 0), 0u) << w.windowTitle().toStdString();
    const QImage frame = pnlOgl->grabFramebuffer();
    if (const char* shot = std::getenv("VORKUL_LEVEL_SHOT")) // the screen as X shows it
        QGuiApplication::primaryScreen()->grabWindow(0).save(shot);
    // The panel takes the page (the level toolbar only the height of its controls).
    EXPECT_GE(pnlOgl->height(), w.tb3D->height() - 50);
    EXPECT_GT(drawnPixels(frame), frame.width() * frame.height() / 16 / 2);
    // Another selection unloads the level and frees its objects.
    w.SelectNode(Node("GRAPH"));
    EXPECT_FALSE(w.Level()->FLoaded);
    EXPECT_TRUE(w.Level()->FObjects.empty());
    EXPECT_FALSE(w.TabVisible(pg3D));
}

TEST_F(LevelWindowTest, AFirstObjectOutsideEveryRoomOpensOnTheNextObjectsView) {
    // The sample level with a marker before its objects, far outside every room, as the
    // game's levels have one: its DLF written over the archive's.
    TLevelFixture L = SampleLevelFixture();
    TLevelObject marker;
    marker.Name = "C:\\ARX\\GRAPH\\OBJ3D\\MARKER.TEO";
    marker.Position[0] = -40 * 128, marker.Position[1] = -1 * 128, marker.Position[2] = 2 * 128;
    L.Objects.insert(L.Objects.begin(), marker);
    const std::filesystem::path folder = Game.Folder / "GRAPH" / "LEVELS" / "LEVEL1";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "level1.dlf", std::ios::binary) << BuildDlf(L);
    TTestWindow& w = Start();
    w.SelectNode(Node(SampleEntry::LevelDlf));
    ASSERT_TRUE(Box.Messages.empty()) << Box.Messages[0];
    ASSERT_TRUE(w.Level()->FLoaded);
    ASSERT_EQ(w.Level()->FDlfObjects.size(), 3u);
    EXPECT_EQ(w.Level()->FObjects.size(), 2u); // the marker has no script
    // Aimed at the lantern, the next object, from one unit before it: in the first room.
    EXPECT_FLOAT_EQ(Camera->FTarget.x, 2.0f);
    EXPECT_FLOAT_EQ(Camera->FTarget.z, 2.0f);
    EXPECT_FLOAT_EQ(Camera->FEye.z, 1.0f);
    const std::regex counted("[0-9]+ \\[.*");
    EXPECT_TRUE(WaitFor([&] { return std::regex_match(w.windowTitle().toStdString(), counted); }))
        << w.windowTitle().toStdString();
    EXPECT_EQ(w.CaptionText(), "3");
    const QImage frame = pnlOgl->grabFramebuffer();
    if (const char* shot = std::getenv("VORKUL_LEVEL_SHOT_FIRST_VIEW"))
        QGuiApplication::primaryScreen()->grabWindow(0).save(shot);
    EXPECT_GT(drawnPixels(frame), frame.width() * frame.height() / 16 / 2);
}

// A level whose three files are not all there shows only the Info page, which names the
// entry paths that are missing.
TEST_F(LevelWindowTest, ALevelWithAFileMissingShowsOnlyInfoNamingIt) {
    // A level folder with only its FTS, and one with its DLF and LLF but no FTS.
    std::filesystem::create_directories(Game.Folder / "GAME" / "GRAPH" / "LEVELS" / "LEVEL2");
    std::ofstream(Game.Folder / "GAME" / "GRAPH" / "LEVELS" / "LEVEL2" / "fast.fts") << "x";
    std::filesystem::create_directories(Game.Folder / "GRAPH" / "LEVELS" / "LEVEL3");
    std::ofstream(Game.Folder / "GRAPH" / "LEVELS" / "LEVEL3" / "level3.dlf") << "x";
    std::ofstream(Game.Folder / "GRAPH" / "LEVELS" / "LEVEL3" / "level3.llf") << "x";
    TTestWindow& w = Start();
    const struct {
        const char* Entry;
        const char* Info;
    } cases[] = {
        {"GAME\\GRAPH\\LEVELS\\LEVEL2\\fast.fts",
         "The level LEVEL2 cannot be shown: GRAPH\\levels\\LEVEL2\\LEVEL2.DLF and "
         "GRAPH\\levels\\LEVEL2\\LEVEL2.LLF are missing."},
        {"GRAPH\\LEVELS\\LEVEL3\\level3.dlf",
         "The level LEVEL3 cannot be shown: GAME\\GRAPH\\Levels\\LEVEL3\\fast.FTS is missing."},
    };
    for (const auto& c : cases) {
        w.SelectNode(Node(SampleEntry::LevelDlf)); // from the level on the 3D page
        ASSERT_EQ(w.ActivePage(), pg3D);
        w.SelectNode(Node(c.Entry));
        EXPECT_TRUE(Box.Messages.empty()) << c.Entry;
        EXPECT_EQ(VisibleTabs(), std::vector<int>{pgInfo}) << c.Entry;
        EXPECT_EQ(w.ActivePage(), pgInfo) << c.Entry;
        EXPECT_FALSE(w.Level()->FLoaded) << c.Entry;
        EXPECT_EQ(w.lblInfo->text().toStdString(), c.Info);
    }
    ASSERT_TRUE(WaitForRepaint(*w.lblInfo));
    KeepScreen("level-file-missing");
    w.SelectNode(Node(SampleEntry::LevelDlf));
    EXPECT_EQ(w.lblInfo->text(), "") << "the next selection says nothing of it";
}

TEST_F(LevelWindowTest, ALevelThatDoesNotFitShowsInfoAndTheError) {
    // A truncated FTS beside complete DLF and LLF files: no level, the error is shown.
    std::filesystem::create_directories(Game.Folder / "GAME" / "GRAPH" / "LEVELS" / "LEVEL1");
    std::ofstream(Game.Folder / "GAME" / "GRAPH" / "LEVELS" / "LEVEL1" / "fast.fts")
        << std::string(300, '\0');
    TTestWindow& w = Start();
    w.SelectNode(Node(SampleEntry::LevelDlf));
    ASSERT_EQ(Box.Messages.size(), 1u);
    EXPECT_EQ(w.ActivePage(), pgInfo);
    EXPECT_EQ(w.lblInfo->text().toStdString(),
              "Cannot show " + std::string(SampleEntry::LevelDlf) + ": " + Box.Messages[0]);
    EXPECT_FALSE(w.Level()->FLoaded);
    EXPECT_EQ(w.Level()->RoomCount(), 0);
}

// The choice among a pick's selection records, and the places the light and path buttons
// draw at.
#include "archive/u_PakTree.h"
#include "archive/u_Stream.h"
#include "scene/u_Level.h"
#include "tests/scene/LevelTest.h"
#include "tests/support/LevelFixture.h"

#include <gtest/gtest.h>

#include <vector>

TEST(PickBestHit, NearestRecordFirstOfEqualsNoneOnOverflowOrCut) {
    struct Case {
        const char* what;
        // Records lie end to end: name count, nearest depth, farthest depth, then the names, so a
        // record with one name takes four words.
        std::vector<uint32_t> buffer;
        int32_t hits;
        int32_t picked;
    };
    // The second word decides: near depths 500, 200 and 400 pick name 1. Read as signed,
    // 0x80000000 would be negative and wrongly beat 0x7FFFFFFF.
    const Case cases[] = {
        {"no hit", {}, 0, -1},
        {"one record", {1, 500, 900, 7}, 1, 7},
        {"the nearest of three", {1, 500, 900, 0, 1, 200, 300, 1, 1, 400, 401, 2}, 3, 1},
        {"equal depths: the first", {1, 200, 900, 4, 1, 200, 300, 5}, 2, 4},
        {"depths compared unsigned", {1, 0x80000000u, 0, 3, 1, 0x7FFFFFFFu, 0, 9}, 2, 9},
        {"a record without names is passed over", {0, 1, 1, 1, 10, 20, 6}, 2, 6},
        {"overflow (negative count)", {1, 1, 1, 1}, -1, -1},
        {"a name count past the buffer", {5, 1, 1, 1}, 1, -1},
        {"more records than the buffer", {1, 1, 1, 2}, 2, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PickBestHit(c.buffer.data(), c.buffer.size(), c.hits), c.picked) << c.what;
    EXPECT_EQ(PickHitCapacity, 64u);
}

TEST(LevelLightsAndPaths, PlacedInWorldUnitsWithTheScenePosition) {
    TLevelFixture L;
    L.ScenePosition[0] = 256, L.ScenePosition[1] = 0, L.ScenePosition[2] = -128; // (2, 0, -1)
    L.Lights = 2;
    // 128 file units make one world unit: (128, -256, 384) becomes (1, -2, 3), and adding the
    // scene position gives (3, -2, 2).
    L.LightSpots = {{{128, -256, 384}, {1, 0.5f, 0.25f}}};
    // Point counts per path; the second path has none and must give an empty list.
    L.Paths = {2, 0};
    // Points are relative to their path's own position: (0.5, -1, 2) plus (1, 0, 0) plus the
    // scene's (2, 0, -1) gives (3.5, -1, 1).
    L.PathSpots = {{{128, 0, 0}, {{{0, 0, 0}}, {{64, -128, 256}}}}};
    TArx_Level level;
    TArxTree tree;
    LoadFixtureLevel(L, level, tree);
    ASSERT_EQ(level.FLights.size(), 2u);
    EXPECT_EQ(level.LightPosition(level.FLights[0]), (TVector3{3, -2, 2}));
    EXPECT_EQ(level.FLights[0].Color(), (TVector3{1, 0.5f, 0.25f}));
    ASSERT_EQ(level.FDlfPaths.size(), 2u);
    const std::vector<TVector3> points = level.PathPoints(level.FDlfPaths[0]);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0], (TVector3{3, 0, -1}));
    EXPECT_EQ(points[1], (TVector3{3.5f, -1, 1}));
    EXPECT_TRUE(level.PathPoints(level.FDlfPaths[1]).empty());
}

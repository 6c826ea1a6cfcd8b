// Levels without a display: room compile, portal planes, visibility, and reading the three
// files (short, cut and hostile data, missing colours and textures, level objects).
#include "archive/PKCmp.h"
#include "archive/u_Pak.h"
#include "archive/u_PakRead.h"
#include "scene/u_Camera.h"
#include "scene/u_Level.h"
#include "script/u_ScriptLevel.h"
#include "tests/scene/LevelTest.h"
#include "tests/support/AllocationWatch.h"
#include "tests/support/FtlFixture.h"
#include "tests/support/LevelFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>

#include <malloc.h>
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// A sanitizer's allocator keeps its own count (malloc's stays empty).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

TFaceRoom face(uint32_t Texture, bool Quad, float Transparency, float X) {
    TFaceRoom f;
    f.FTexture = Texture;
    f.FQuad = Quad;
    f.FTransparency = Transparency;
    for (int i = 0; i < 4; ++i) f.FVertices[i] = {float(i), 0, 1, 1, 1, X + float(i), -float(i), 0};
    return f;
}

TArx_Texture record(int32_t Id, uint32_t GL) {
    TArx_Texture t{};
    t.Identifier = Id;
    t.GLTexture = GL;
    return t;
}

std::vector<uint32_t> indices(const TFaceArray& B) {
    if (!B.FIndices32.empty()) return B.FIndices32;
    return std::vector<uint32_t>(B.FIndices.begin(), B.FIndices.end());
}

std::vector<uint32_t> run(uint32_t From, uint32_t Count) {
    std::vector<uint32_t> r;
    for (uint32_t i = 0; i < Count; ++i) r.push_back(From + i);
    return r;
}

struct TBatchWant {
    uint8_t kind;
    float t;
    uint32_t texture;
    std::vector<uint32_t> indices;
};

void expectBatches(const std::vector<std::unique_ptr<TFaceArray>>& Got,
                   const std::vector<TBatchWant>& Want, const char* What) {
    ASSERT_EQ(Got.size(), Want.size()) << What;
    for (size_t i = 0; i < Want.size(); ++i) {
        const TFaceArray& b = *Got[i];
        EXPECT_EQ(b.FKind, Want[i].kind) << What << " " << i;
        EXPECT_EQ(b.FTransparency, Want[i].t) << What << " " << i;
        EXPECT_EQ(b.FTexture, Want[i].texture) << What << " " << i;
        EXPECT_EQ(b.FCount, int32_t(Want[i].indices.size())) << What << " " << i;
        EXPECT_EQ(indices(b), Want[i].indices) << What << " " << i;
    }
}

} // namespace

TEST(RoomCompile, BatchesPerTextureOpaqueQuadsThenTrianglesThenTransparentByValue) {
    TArx_Level level;
    level.FTextures = {record(1, 7), record(2, 9)};
    TArxRoom room;
    room.FLevel = &level;
    // Face order: a tex-9 triangle, tex-7 quad, tex-7 triangle, three tex-7 transparent quads
    // (0.5, 1.5, 0.5), a face of no record, a tex-7 transparent triangle.
    room.FFaces = {face(9, false, 0, 0),    face(7, true, 0, 10),    face(7, false, 0, 20),
                   face(7, true, 0.5f, 30), face(7, true, 1.5f, 40), face(7, true, 0.5f, 50),
                   face(5, true, 0, 80),    face(7, false, -1, 70)};
    room.Compile();
    ASSERT_TRUE(room.FHasFaces);
    ASSERT_NE(room.FVA, nullptr);
    EXPECT_TRUE(room.FFaces.empty());
    const TVA& va = *room.FVA;
    // Sized for every face, the unmatched one too; the first record's vertices come first.
    EXPECT_EQ(va.FVertices.size(), 4u * 5 + 3 * 3);
    EXPECT_FALSE(va.FWideIndices);
    EXPECT_FLOAT_EQ(va.FVertices[0].X, 10); // the tex-7 quad
    EXPECT_FLOAT_EQ(va.FColoredVertices[0].X, 10);
    std::vector<uint32_t> halves = run(7, 4);
    for (uint32_t i : run(15, 4)) halves.push_back(i);
    expectBatches(va.FOpaqueBatches,
                  {{1, 0, 7, run(0, 4)}, {3, 0, 7, run(4, 3)}, {3, 0, 9, run(22, 3)}}, "opaque");
    expectBatches(va.FTransparentBatches,
                  {{2, 0.5f, 7, halves}, {2, 1.5f, 7, run(11, 4)}, {4, -1, 7, run(19, 3)}},
                  "transparent");
    // The box holds the unmatched face as well.
    EXPECT_FLOAT_EQ(room.FMax.x, 83);
    EXPECT_FLOAT_EQ(room.FMin.y, -3);
}

TEST(RoomCompile, EachFaceOnceUnderTheFirstRecordOfItsTexture) {
    TArx_Level level;
    // Two records of one picture, and two missing pictures (texture 0).
    level.FTextures = {record(1, 0), record(2, 4), record(3, 4), record(4, 0)};
    TArxRoom room;
    room.FLevel = &level;
    room.FFaces = {face(4, true, 0, 0), face(0, true, 0, 1), face(4, false, 0, 2)};
    room.Compile();
    const TVA& va = *room.FVA;
    ASSERT_EQ(va.FOpaqueBatches.size(), 3u);
    EXPECT_EQ(va.FOpaqueBatches[0]->FTexture, 0u); // record 1 comes first
    EXPECT_EQ(indices(*va.FOpaqueBatches[0]), run(0, 4));
    EXPECT_EQ(va.FOpaqueBatches[1]->FTexture, 4u);
    EXPECT_EQ(indices(*va.FOpaqueBatches[1]), run(4, 4));
    EXPECT_EQ(indices(*va.FOpaqueBatches[2]), run(8, 3));
    EXPECT_EQ(va.FVertices.size(), 11u);
}

TEST(RoomCompile, TransparentBatchesInTheOrderTheirValuesFirstOccur) {
    // Neither ascending nor descending: 0.5, 1.5, -1 (then 0.5 again); triangles 2.5, 0.25.
    TArx_Level level;
    level.FTextures = {record(1, 7)};
    TArxRoom room;
    room.FLevel = &level;
    room.FFaces = {face(7, true, 0.5f, 0), face(7, true, 1.5f, 1),  face(7, true, -1, 2),
                   face(7, true, 0.5f, 3), face(7, false, 2.5f, 4), face(7, false, 0.25f, 5)};
    room.Compile();
    std::vector<uint32_t> halves = run(0, 4);
    for (uint32_t i : run(12, 4)) halves.push_back(i);
    EXPECT_TRUE(room.FVA->FOpaqueBatches.empty());
    expectBatches(room.FVA->FTransparentBatches,
                  {{2, 0.5f, 7, halves},
                   {2, 1.5f, 7, run(4, 4)},
                   {2, -1, 7, run(8, 4)},
                   {4, 2.5f, 7, run(16, 3)},
                   {4, 0.25f, 7, run(19, 3)}},
                  "transparent");
}

TEST(RoomCompile, ARoomWithoutFacesHasNoArraysAndAZeroBox) {
    TArx_Level level;
    TArxRoom room;
    room.FLevel = &level;
    room.Compile();
    EXPECT_FALSE(room.FHasFaces);
    EXPECT_EQ(room.FVA, nullptr);
    EXPECT_EQ(room.FMin, (TVector3{0, 0, 0}));
    EXPECT_EQ(room.FMax, (TVector3{0, 0, 0}));
}

TEST(RoomCompile, PastSixtyFiveThousandVerticesTheIndicesAre32Bits) {
    TArx_Level level;
    level.FTextures = {record(1, 3)};
    TArxRoom room;
    room.FLevel = &level;
    room.FFaces.assign(16385, face(3, true, 0, 0)); // 65,540 vertices
    room.Compile();
    ASSERT_TRUE(room.FVA->FWideIndices);
    const TFaceArray& b = *room.FVA->FOpaqueBatches[0];
    EXPECT_TRUE(b.FIndices.empty());
    ASSERT_EQ(b.FIndices32.size(), 65540u);
    EXPECT_EQ(b.FIndices32.back(), 65539u);
}

TEST(PortalPlane, CornersCutSortedAndPlaneNormalised) {
    struct Case {
        TVector3 corners[4];
        float plane[4];
        TVector3 first; // corner 0 after the sort
    };
    const Case cases[] = {
        // An upright portal in the plane x = 4.
        {{{4, 0, 2.5f}, {4, -2, 1.5f}, {4, 0, 1.5f}, {4, -2, 2.5f}}, {1, 0, 0, -4}, {4, -2, 1.5f}},
        // In the plane z = 8, corners that differ beyond the fourth decimal become equal.
        {{{1.50001f, 0, 8}, {2.5f, 0, 8}, {2.5f, -2, 8}, {1.5f, -2, 8.00004f}},
         {0, 0, -1, 8},
         {1.5f, -2, 8}},
        // The first three sorted corners on one line: no plane.
        {{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}}, {0, 0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        TArxPortal p;
        std::memcpy(p.FCorners, c.corners, sizeof p.FCorners);
        p.ComputePlane();
        // The sign of a plane follows the corner order; compare up to it.
        const float s = (p.FPlane[0] * c.plane[0] + p.FPlane[1] * c.plane[1] +
                         p.FPlane[2] * c.plane[2] + p.FPlane[3] * c.plane[3]) < 0
                            ? -1.0f
                            : 1.0f;
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(p.FPlane[k] * s, c.plane[k], 1e-4) << k;
        EXPECT_EQ(p.FNormal, (TVector3{p.FPlane[0], p.FPlane[1], p.FPlane[2]}));
        EXPECT_NEAR(p.FCorners[0].x, c.first.x, 1e-6);
        EXPECT_NEAR(p.FCorners[0].y, c.first.y, 1e-6);
        EXPECT_NEAR(p.FCorners[0].z, c.first.z, 1e-6);
        for (int i = 0; i < 4; ++i) {
            EXPECT_LE(p.FMin.x, p.FCorners[i].x);
            EXPECT_GE(p.FMax.z, p.FCorners[i].z);
        }
    }
}

TEST(PortalVisibility, BoxTestComparesWholeHundredths) {
    EXPECT_TRUE(InRangeRounded(-0.004f, 0, 1));
    EXPECT_TRUE(InRangeRounded(1.0099f, 0, 1));
    EXPECT_FALSE(InRangeRounded(1.011f, 0, 1));
    EXPECT_FALSE(InRangeRounded(-0.011f, 0, 1));
    EXPECT_FALSE(InRangeRounded(std::nanf(""), 1, 2)); // NaN counts as 0
    EXPECT_TRUE(InRangeRounded(1e30f, 0, 1e30f));      // saturates
}

TEST(PortalVisibility, APortalTestedWithAWindow) {
    // A portal of 1 x 1 in the plane z = 4 (x 1..2, y -2..-1), sorted corners C0 (1, -2),
    // C1 (1, -1), C2 (2, -2), C3 (2, -1). Rays leave z = 0 straight ahead (+z: they hit) or
    // backwards (-z: they miss).
    TArxPortal portal;
    const TVector3 corners[4] = {{2, -1, 4}, {1, -2, 4}, {2, -2, 4}, {1, -1, 4}};
    std::copy(std::begin(corners), std::end(corners), portal.FCorners);
    portal.ComputePlane();
    struct TRay {
        float x, y;
        bool hits;
    };
    struct Case {
        const char* what;
        std::vector<TRay> rays; // six
        bool visible;
        std::vector<TVector3> window; // H after the test, when visible
    };
    const TRay m1{5, 5, false}, m2{6, 6, false}, m3{7, 7, false}, m4{8, 8, false};
    const std::vector<TVector3> whole = {{1, -2, 4},    {1, -1, 4}, {1.5f, -2, 4},
                                         {1.5f, -1, 4}, {2, -2, 4}, {2, -1, 4}};
    const Case cases[] = {
        {"two hits beside the box, their middle inside: the whole portal",
         {{0, -1.5f, true}, {3, -1.5f, true}, m1, m2, m3, m4},
         true,
         whole},
        {"two hits beside the box, their middle beside it too",
         {{0, -1.5f, true}, {0.5f, -1.5f, true}, m1, m2, m3, m4},
         false,
         {}},
        {"three hits, one inside: the whole portal",
         {{0, -1.5f, true}, {1.5f, -1.5f, true}, {3, 3, true}, m1, m2, m3},
         true,
         whole},
        {"four hits around the box: clamped, with the middles put at 2 and 3",
         {{0.5f, -2.5f, true},
          {0.5f, -0.5f, true},
          {2.5f, -2.5f, true},
          {2.5f, -0.5f, true},
          m1,
          m2},
         true,
         {{1, -2, 4}, {1, -1, 4}, {1.5f, -2, 4}, {1.5f, -1, 4}, {2, -2, 4}, {2, -1, 4}}},
        {"six hits, some beyond the box: each clamped into it",
         {{0, -1.5f, true},
          {1.5f, -3, true},
          {1.5f, -1.5f, true},
          {1.5f, 0, true},
          {3, -1.5f, true},
          {1.2f, -1.2f, true}},
         true,
         {{1, -1.5f, 4},
          {1.2f, -1.2f, 4},
          {1.5f, -2, 4},
          {1.5f, -1.5f, 4},
          {1.5f, -1, 4},
          {2, -1.5f, 4}}},
        {"five hits: the sixth stays where its missing ray starts",
         {{0, -1.5f, true},
          {1.5f, -1.5f, true},
          {3, -1.5f, true},
          {1.5f, -3, true},
          {1.5f, 0, true},
          m1},
         true,
         {{1, -1.5f, 4}, {1.5f, -2, 4}, {1.5f, -1.5f, 4}, {1.5f, -1, 4}, {2, -1.5f, 4}, {5, 5, 0}}},
    };
    const TVector3 eye{1.5f, -1.5f, -1};
    for (const Case& c : cases) {
        TVector3 w[6], r[6], h[6], r2[6];
        for (int k = 0; k < 6; ++k) {
            w[k] = {c.rays[size_t(k)].x, c.rays[size_t(k)].y, 0};
            r[k] = {0, 0, c.rays[size_t(k)].hits ? 1.0f : -1.0f};
        }
        portal.FVisible = false;
        EXPECT_EQ(TestPortal(portal, w, r, eye, h, r2), c.visible) << c.what;
        EXPECT_EQ(portal.FVisible, c.visible) << c.what;
        for (size_t k = 0; k < c.window.size(); ++k) {
            EXPECT_NEAR(h[k].x, c.window[k].x, 1e-5) << c.what << " point " << k;
            EXPECT_NEAR(h[k].y, c.window[k].y, 1e-5) << c.what << " point " << k;
            EXPECT_NEAR(h[k].z, c.window[k].z, 1e-5) << c.what << " point " << k;
        }
    }
}

// ---- reading ----

namespace {

// Rooms of a floor and a ceiling over x0..x1, z0..z1, one cell each in a row, all of texture 1.
struct TBox {
    float x0, x1, z0, z1;
    int16_t room;
};
TLevelFixture boxRooms(std::initializer_list<TBox> Boxes) {
    TLevelFixture L;
    L.GridX = int32_t(Boxes.size()), L.GridZ = 1;
    L.Textures = {{1, "T1"}};
    for (const TBox& b : Boxes)
        FloorAndCeiling(L.Cells.emplace_back().Polys, b.x0, b.x1, b.z0, b.z1, b.room);
    return L;
}

// Three rooms: A (x 0..4) and B (x 4..8) joined by a doorway in x = 4; C (z 4..8 beside B)
// joined to B by a doorway in z = 4. D (room 3) has no faces.
TLevelFixture threeRooms() {
    TLevelFixture L = boxRooms({{0, 4, 0, 4, 0}, {4, 8, 0, 4, 1}, {4, 8, 4, 8, 2}});
    L.RoomCount = 3;
    L.Portals = {LevelPortal({4, 0, 1.5f}, {4, 0, 2.5f}, {4, -2, 2.5f}, {4, -2, 1.5f}, 0, 1),
                 LevelPortal({5.5f, 0, 4}, {6.5f, 0, 4}, {6.5f, -2, 4}, {5.5f, -2, 4}, 1, 2)};
    return L;
}

struct TStreams {
    TMemoryStream Dlf, Llf, Fts;
    explicit TStreams(const TLevelFixture& L) : TStreams(BuildDlf(L), BuildLlf(L), BuildFts(L)) {}
    TStreams(const std::string& D, const std::string& Li, const std::string& F) {
        Dlf.WriteString(D);
        Llf.WriteString(Li);
        Fts.WriteString(F);
        Dlf.SetPosition(0), Llf.SetPosition(0), Fts.SetPosition(0);
    }
};

void load(const TLevelFixture& L, TArx_Level& Level, TArxTree& Tree) {
    LoadFixtureLevel(L, Level, Tree);
}

void lookFrom(const TVector3& Eye, const TVector3& Target) {
    Camera = std::make_unique<TCamera>();
    InitCamera(*Camera, 400, 300);
    Camera->LookAt(Eye, Target, {0, -1, 0});
    Camera->UpdateFrustum();
}

} // namespace

TEST(PortalVisibility, RoomsSeenThroughPortalsFromTheCamera) {
    TArx_Level level;
    TArxTree tree;
    load(threeRooms(), level, tree);
    ASSERT_TRUE(level.FLoaded);
    ASSERT_EQ(level.RoomCount(), 4);
    ASSERT_EQ(level.FPortals.size(), 2u);
    struct Case {
        const char* what;
        TVector3 eye, target;
        std::vector<int> rooms;
        std::vector<bool> portals; // FVisible
    };
    const Case cases[] = {
        {"A looking at the doorway: B, not C behind the wall",
         {1, -1, 2},
         {5, -1, 2},
         {0, 1},
         {true, false}},
        {"B looking at both doorways", {7.5f, -1, 1}, {5, -1, 4}, {1, 0, 2}, {true, true}},
        // The eye in the doorway's plane: the start rooms on both sides, no portal seen.
        {"in the doorway's wall looking along it (edge-on)",
         {4, -1, 0.5f},
         {4, -1, -4},
         {0, 1},
         {false, false}},
        {"A with the doorway behind", {3, -1, 2}, {0, -1, 2}, {0}, {false, false}},
        {"outside every room", {-10, -1, 2}, {0, -1, 2}, {}, {false, false}},
        {"in the faceless room's place", {0, 20, 0}, {1, 20, 0}, {}, {false, false}},
        // The near plane's centre at (0, 0, 0): inside the faceless room's box (0, 0, 0) and
        // on a corner of A's; only A starts the walk.
        {"at the faceless room's box, on A's corner",
         {0, 0, -0.1f},
         {0, 0, 4},
         {0},
         {false, false}},
    };
    for (const Case& c : cases) {
        lookFrom(c.eye, c.target);
        level.ComputeVisibility();
        EXPECT_EQ(VisibleRoomIndices(level), c.rooms) << c.what;
        for (size_t i = 0; i < c.portals.size(); ++i)
            EXPECT_EQ(level.FPortals[i]->FVisible, c.portals[i]) << c.what << " portal " << i;
    }
    Camera.reset();
}

TEST(PortalVisibility, APortalTestedFromOneRoomIsNotTestedAgainFromAnother) {
    // From A the camera sees B through P1 straight ahead and C through P3 beside it. P2
    // joins B and C off to the side: out of the window that P1 leaves, inside the one that
    // P3 leaves. Tested (and not seen) from B, it is not tested again from C.
    // A, B and C.
    TLevelFixture L = boxRooms({{0, 4, 0, 4, 0}, {4, 10, 0, 3, 1}, {4, 10, 3, 6, 2}});
    L.RoomCount = 2;
    L.Portals = {LevelPortal({4, 0, 1.5f}, {4, 0, 2.5f}, {4, -2, 2.5f}, {4, -2, 1.5f}, 0, 1),
                 LevelPortal({7, 0, 3.2f}, {7, 0, 4}, {7, -2, 4}, {7, -2, 3.2f}, 1, 2),
                 LevelPortal({4, 0, 2.6f}, {4, 0, 3.6f}, {4, -2, 3.6f}, {4, -2, 2.6f}, 0, 2)};
    TArx_Level level;
    TArxTree tree;
    load(L, level, tree);
    ASSERT_TRUE(level.FLoaded);
    lookFrom({1, -1, 2}, {5, -1, 2});
    level.ComputeVisibility();
    EXPECT_EQ(VisibleRoomIndices(level), (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(level.FPortals[0]->FVisible);
    EXPECT_FALSE(level.FPortals[1]->FVisible);
    EXPECT_TRUE(level.FPortals[2]->FVisible);
    Camera.reset();
}

TEST(LevelReading, FacesColoursTexturesAndRooms) {
    TLevelFixture L = threeRooms();
    auto& polys = L.Cells[0].Polys;
    // A quad whose four vertices have their own colours, a polygon of room -1 and one of
    // room 9 (dropped; their colours are used up), a triangle of a texture no record has.
    polys[0].Vertices[0].Color = 0xFF102030, polys[0].Vertices[1].Color = 0xFF405060;
    polys[0].Vertices[2].Color = 0xFF708090, polys[0].Vertices[3].Color = 0xFFA0B0C0;
    polys.push_back(LevelTriangle({1, -1, 1}, {2, -1, 1}, {1, -2, 1}, 1, -1));
    polys.push_back(LevelTriangle({1, -1, 1}, {2, -1, 1}, {1, -2, 1}, 1, 9));
    polys.push_back(LevelTriangle({1, -1, 1}, {2, -1, 1}, {1, -2, 1}, 42, 0, 0, 0xFF00FF00));
    L.Textures.push_back({1, "SECOND RECORD OF ID 1"});
    TArx_Level level;
    TArxTree tree;
    TStreams s(L);
    ReadDlf(s.Dlf, level);
    ReadLlf(s.Llf, level);
    ReadFts(s.Fts, level);
    BuildRooms(level);
    ASSERT_EQ(level.FRooms.size(), 4u);
    const auto& faces = level.FRooms[0]->FFaces;
    ASSERT_EQ(faces.size(), 3u);
    // File vertices 0, 1, 2, 3 of a quad are drawn as 0, 1, 3, 2, each with its colour.
    const float c = 1.0f / 255.0f;
    EXPECT_FLOAT_EQ(faces[0].FVertices[0].R, 0x10 * c);
    EXPECT_FLOAT_EQ(faces[0].FVertices[1].G, 0x50 * c);
    EXPECT_FLOAT_EQ(faces[0].FVertices[2].B, 0xC0 * c);
    EXPECT_FLOAT_EQ(faces[0].FVertices[3].R, 0x70 * c);
    EXPECT_FLOAT_EQ(faces[0].FVertices[2].X, 4); // the loop's third corner is (4, 0, 4)
    EXPECT_FLOAT_EQ(faces[0].FVertices[2].Z, 4);
    EXPECT_FLOAT_EQ(faces[0].FCenter.x, 2);
    EXPECT_TRUE(faces[0].FQuad);
    // After the two dropped triangles the next takes its own colours.
    EXPECT_FALSE(faces[2].FQuad);
    EXPECT_FLOAT_EQ(faces[2].FVertices[0].G, 1);
    EXPECT_FLOAT_EQ(faces[2].FVertices[0].R, 0);
    EXPECT_EQ(faces[2].FTexture, 0u); // no record of identifier 42
    EXPECT_FLOAT_EQ(faces[2].FVertices[1].X, 2);
    EXPECT_FLOAT_EQ(faces[2].FVertices[1].Y, -1);
}

TEST(LevelReading, FewerColoursThanVerticesGiveWhite) {
    TLevelFixture L = threeRooms();
    L.Cells[0].Polys[0].Vertices[0].Color = 0xFF000000;
    L.ColorCount = 2;
    TArx_Level level;
    TArxTree tree;
    load(L, level, tree);
    ASSERT_TRUE(level.FLoaded);
    const TVA& va = *level.FRooms[0]->FVA;
    EXPECT_FLOAT_EQ(va.FColoredVertices[0].R, 0);
    EXPECT_FLOAT_EQ(va.FColoredVertices[2].R, 1); // the third colour is missing
    EXPECT_FLOAT_EQ(va.FColoredVertices[7].B, 1);
}

TEST(LevelReading, ShortCutAndHostileFilesLeaveNoLevel) {
    const TLevelFixture good = SampleLevelFixture();
    const std::string dlf = BuildDlf(good), llf = BuildLlf(good), fts = BuildFts(good);
    auto patched = [](std::string s, size_t at, int32_t v) {
        std::memcpy(&s[at], &v, 4);
        return s;
    };
    // An FTS whose body says Count at Offset.
    auto ftsWith = [&](size_t offset, int32_t value) {
        std::string body = BuildFtsBody(good);
        std::memcpy(&body[offset], &value, 4);
        const std::vector<uint8_t> packed =
            PKCmp::ImplodeBytes(reinterpret_cast<const uint8_t*>(body.data()), body.size());
        return fts.substr(0, FtsHeaderSize + 768) + std::string(packed.begin(), packed.end());
    };
    auto llfWith = [&](size_t offset, int32_t value) {
        std::string body = BuildLlfBody(good);
        std::memcpy(&body[offset], &value, 4);
        const std::vector<uint8_t> packed =
            PKCmp::ImplodeBytes(reinterpret_cast<const uint8_t*>(body.data()), body.size());
        return std::string(packed.begin(), packed.end());
    };
    struct Case {
        const char* what;
        std::string dlf, llf, fts;
    };
    const Case cases[] = {
        {"empty DLF", "", llf, fts},
        {"DLF header cut", dlf.substr(0, 4000), llf, fts},
        {"DLF body cut", dlf.substr(0, dlf.size() - 200), llf, fts},
        {"DLF object count huge", patched(dlf, DlfObjectCountAt, 0x7FFFFFFF), llf, fts},
        {"DLF object count negative", patched(dlf, DlfObjectCountAt, -1), llf, fts},
        {"DLF path count huge", patched(dlf, 1372, 1 << 30), llf, fts},
        {"missing LLF (empty)", dlf, "", fts},
        {"LLF not imploded", dlf, BuildLlfBody(good), fts},
        {"LLF light count huge", dlf, llfWith(280, 0x40000000), fts},
        {"LLF colour count huge", dlf, llfWith(LlfHeaderSize + 296, 0x7FFFFFFF), fts},
        {"FTS cut in the header", dlf, llf, fts.substr(0, 200)},
        {"FTS unique headers past the end", dlf, llf, patched(fts, FtsUniqueCountAt, 1 << 20)},
        {"FTS unique count negative", dlf, llf, patched(fts, FtsUniqueCountAt, -5)},
        {"FTS body cut", dlf, llf, fts.substr(0, fts.size() / 2)},
        {"FTS grid huge", dlf, llf, ftsWith(4, 0x10000)},
        {"FTS grid negative", dlf, llf, ftsWith(8, -3)},
        {"FTS texture count huge", dlf, llf, ftsWith(12, 0x7FFFFFFF)},
        {"FTS anchor count huge", dlf, llf, ftsWith(20, 0x01000000)},
        {"FTS portal count huge", dlf, llf, ftsWith(48, 0x00100000)},
        {"FTS room count huge", dlf, llf, ftsWith(52, 0x7FFFFFFF)},
        // One room record more than the body's bytes after its header could hold.
        {"FTS room count just past its bytes", dlf, llf,
         ftsWith(52, int32_t((BuildFtsBody(good).size() - 56) / 32))},
        {"FTS room count negative", dlf, llf, ftsWith(52, -2)},
        {"FTS polygon count huge", dlf, llf, ftsWith(56 + 5 * 264, 0x00FFFFFF)},
        {"FTS polygon count negative", dlf, llf, ftsWith(56 + 5 * 264, -1)},
    };
    TArxTree tree;
    for (const Case& c : cases) {
        TArx_Level level;
        TStreams s(c.dlf, c.llf, c.fts);
        EXPECT_THROW(LoadArxLevel(s.Dlf, s.Llf, s.Fts, level, tree), EFormatError) << c.what;
        EXPECT_FALSE(level.FLoaded) << c.what;
        EXPECT_TRUE(level.FRooms.empty() && level.FDlfObjects.empty() && level.FTextures.empty())
            << c.what;
    }
    // The same files whole load, and a second load replaces the first.
    TArx_Level level;
    TStreams s(dlf, llf, fts);
    LoadArxLevel(s.Dlf, s.Llf, s.Fts, level, tree);
    ASSERT_TRUE(level.FLoaded);
    EXPECT_EQ(level.RoomCount(), 4);
    TStreams again(threeRooms());
    LoadArxLevel(again.Dlf, again.Llf, again.Fts, level, tree);
    EXPECT_EQ(level.FTextures.size(), 1u);
    EXPECT_TRUE(level.FDlfObjects.empty());
}

TEST(LevelReading, AnEmptyLevelHasOneRoom) {
    TLevelFixture L;
    L.GridX = L.GridZ = 0;
    L.RoomDistances = false;
    TArx_Level level;
    TArxTree tree;
    load(L, level, tree);
    EXPECT_TRUE(level.FLoaded);
    EXPECT_EQ(level.RoomCount(), 1);
    EXPECT_FALSE(level.FRooms[0]->FHasFaces);
}

TEST(LevelReading, TheFtsHeadersBodySizeIsOnlyAHint) {
    const TLevelFixture L = SampleLevelFixture();
    TArxTree tree;
    // Also one byte short of the whole body: the body up to the room-distance table then
    // lacks the last room record's final byte.
    const int32_t whole = int32_t(BuildFtsBody(L).size());
    for (int32_t size : {0, 100, -1, 0x7FFFFFFF, whole - 1, whole, whole + 1}) {
        std::string fts = BuildFts(L);
        std::memcpy(&fts[FtsExplodedAt], &size, 4);
        TStreams s(BuildDlf(L), BuildLlf(L), fts);
        TArx_Level level;
        LoadArxLevel(s.Dlf, s.Llf, s.Fts, level, tree);
        EXPECT_TRUE(level.FLoaded) << size;
        EXPECT_EQ(level.FRoomRecords.size(), 4u) << size;
        EXPECT_EQ(level.FTextures.size(), 5u) << size;
    }
}

TEST(LevelReading, RoomRecordsByTheirOwnCountsAndLeftOutWhenCut) {
    TLevelFixture L = threeRooms();
    // A room without portals but with polygon references, as the game's levels store them.
    L.Rooms = {{{0}, 2}, {{0, 1}, 2}, {{}, 3}, {{1}, 1}};
    TArx_Level level;
    TArxTree tree;
    load(L, level, tree);
    ASSERT_EQ(level.FRoomRecords.size(), 4u);
    EXPECT_EQ(level.FRoomRecords[2].PolyRefs().size(), 3u);
    ASSERT_EQ(level.FRoomRecords[3].PortalIndices().size(), 1u);
    EXPECT_EQ(level.FRoomRecords[3].PortalIndices()[0], 1);
    // Without the distance table and with the last record cut: the level still loads.
    L.RoomDistances = false;
    std::string body = BuildFtsBody(L);
    body.resize(body.size() - 10);
    TLevelFixture header = L;
    std::string fts = BuildFts(L);
    const std::vector<uint8_t> packed =
        PKCmp::ImplodeBytes(reinterpret_cast<const uint8_t*>(body.data()), body.size());
    fts = fts.substr(0, FtsHeaderSize) + std::string(packed.begin(), packed.end());
    TStreams s(BuildDlf(L), BuildLlf(L), fts);
    LoadArxLevel(s.Dlf, s.Llf, s.Fts, level, tree);
    EXPECT_TRUE(level.FLoaded);
    EXPECT_EQ(level.FRoomRecords.size(), 3u);
    // Room count 0: one room, no portals or room records, whatever the portal count says.
    L.RoomCount = 0;
    for (auto& cell : L.Cells)
        for (auto& p : cell.Polys) p.Room = 0;
    load(L, level, tree);
    EXPECT_EQ(level.RoomCount(), 1);
    EXPECT_TRUE(level.FPortals.empty());
    EXPECT_TRUE(level.FPortalRecords.empty());
    EXPECT_EQ(level.FSceneHeader.PortalCount, 2);
}

TEST(LevelReading, ManyRoomsEachGetTheirOwnFacesAndColours) {
    // Enough rooms that they are built side by side; each room's compiled vertices must be
    // exactly its own polygons' corners with their own colours, whatever room came first.
    const TLevelFixture L = GeneratedLevel(150, 23, 260, 7);
    TArx_Level level;
    TArxTree tree;
    load(L, level, tree);
    ASSERT_TRUE(level.FLoaded);
    ASSERT_EQ(level.RoomCount(), 150);
    // A corner in file units and colour bytes.
    using TCorner = std::array<long, 6>;
    auto corner = [](float X, float Y, float Z, float R, float G, float B) {
        return TCorner{std::lround(X * 64), std::lround(Y * 64), std::lround(Z * 64), std::lround(R * 255),
                       std::lround(G * 255), std::lround(B * 255)};
    };
    std::vector<std::vector<TCorner>> expected(150);
    for (const TLevelCell& cell : L.Cells)
        for (const TLevelPoly& p : cell.Polys)
            for (int i = 0; i < (p.Quad ? 4 : 3); ++i) {
                const TLevelVertex& v = p.Vertices[i];
                expected[size_t(p.Room)].push_back(
                    corner(v.X, v.Y, v.Z, float((v.Color >> 16) & 255) / 255,
                           float((v.Color >> 8) & 255) / 255, float(v.Color & 255) / 255));
            }
    for (size_t r = 0; r < 150; ++r) {
        ASSERT_TRUE(level.FRooms[r]->FVA) << r;
        std::vector<TCorner> got;
        for (const TColoredVertex& v : level.FRooms[r]->FVA->FColoredVertices)
            got.push_back(corner(v.X / WorldScale, v.Y / WorldScale, v.Z / WorldScale, v.R, v.G,
                                 v.B));
        std::sort(got.begin(), got.end());
        std::sort(expected[r].begin(), expected[r].end());
        ASSERT_EQ(got, expected[r]) << "room " << r;
    }
}

TEST(LevelReading, WhenSeveralFilesAreBadTheFirstOnesErrorIsRaised) {
    const TLevelFixture good = SampleLevelFixture();
    const std::string dlf = BuildDlf(good), llf = BuildLlf(good), fts = BuildFts(good);
    std::string badLlf = llf.substr(0, llf.size() / 3);
    std::string badFts = fts.substr(0, 200);
    struct Case {
        std::string dlf, llf, fts;
        const char* file;
    };
    const Case cases[] = {
        {"", badLlf, badFts, "DLF"},
        {dlf, badLlf, badFts, "LLF"},
        {dlf, badLlf, fts, "LLF"},
        {dlf, llf, badFts, "FTS"},
    };
    TArxTree tree;
    for (const Case& c : cases) {
        TArx_Level level;
        TStreams s(c.dlf, c.llf, c.fts);
        try {
            LoadArxLevel(s.Dlf, s.Llf, s.Fts, level, tree);
            ADD_FAILURE() << c.file << ": loaded";
        } catch (const EFormatError& e) {
            EXPECT_NE(std::string(e.what()).find(c.file), std::string::npos)
                << c.file << ": " << e.what();
        }
        EXPECT_FALSE(level.FLoaded);
        EXPECT_TRUE(level.FLights.empty() && level.FVertexColors.empty() &&
                    level.FCells.empty() && level.FFtsBody.empty())
            << c.file;
    }
}

TEST(LevelReading, AGridWithOneSizeZeroHasNoCellsWhateverTheOther) {
    // The other size is never walked: a depth of two thousand million costs nothing.
    for (auto [x, z] : {std::pair{0, 0x7FFFFFFF}, std::pair{0x7FFFFFFF, 0}, std::pair{0, 0}}) {
        TLevelFixture L;
        L.GridX = x, L.GridZ = z;
        L.RoomDistances = false;
        TArx_Level level;
        TArxTree tree;
        load(L, level, tree);
        EXPECT_TRUE(level.FLoaded) << x << " " << z;
        EXPECT_TRUE(level.FCells.empty());
        EXPECT_EQ(level.RoomCount(), 1);
    }
}

TEST(LevelReading, ARoomCountOfMinusOneMeansNoRooms) {
    TLevelFixture L = threeRooms();
    L.RoomCount = -1; // every polygon's room is then beyond the count: all are dropped
    TArx_Level level;
    TArxTree tree;
    load(L, level, tree);
    ASSERT_TRUE(level.FLoaded);
    EXPECT_EQ(level.RoomCount(), 0);
    EXPECT_TRUE(level.FPortals.empty() && level.FPortalRecords.empty() &&
                level.FRoomRecords.empty());
    lookFrom({1, -1, 2}, {5, -1, 2});
    level.ComputeVisibility();
    EXPECT_TRUE(level.FVisibleRooms.empty());
    Camera.reset();
}

TEST(LevelReading, CountsThatTheirBytesFillCostAFewTimesThoseBytes) {
    // Each shape's counts are just filled by the body's bytes (empty room records of 32
    // bytes, empty cells of 8); what the load holds at its peak stays a small multiple of
    // the body, and the level loads.
    struct Case {
        const char* what;
        TLevelFixture level;
        size_t rooms, columns;
    };
    const Case cases[] = {
        {"50,000 empty rooms", EmptyRoomsLevel(50000), 50000, 0},
        {"a grid 200,000 cells wide", EmptyGridLevel(200000, 1), 1, 200000},
        {"a grid 200,000 cells deep", EmptyGridLevel(1, 200000), 1, 1},
    };
    const TLevelFixture small;
    TArxTree tree;
    for (const Case& c : cases) {
        const std::string fts = BuildFts(c.level);
        int32_t body;
        std::memcpy(&body, &fts[FtsExplodedAt], 4);
        TStreams s(BuildDlf(small), BuildLlf(small), fts);
        TArx_Level level;
        size_t peak;
        {
            TAllocationWatch watch;
            LoadArxLevel(s.Dlf, s.Llf, s.Fts, level, tree);
            peak = watch.Peak();
        }
        ASSERT_TRUE(level.FLoaded) << c.what;
        EXPECT_EQ(size_t(level.RoomCount()), c.rooms) << c.what;
        EXPECT_EQ(level.FCells.size(), c.columns) << c.what;
        EXPECT_LE(peak, 7 * size_t(body) + (1 << 18))
            << c.what << ": " << peak << " bytes for a body of " << body;
    }
}

TEST(LevelFirstView, TheFirstObjectThatGivesAViewThenTheFirstRoomWithFaces) {
    // Room 0 has no faces; rooms 1 (x 0..4) and 2 (x 4..8) are boxes side by side, 3 high.
    auto level = [](std::vector<TVector3> Objects, TVector3 Scene, bool Faces) {
        TLevelFixture L = boxRooms({{0, 4, 0, 4, 1}, {4, 8, 0, 4, 2}});
        if (!Faces) L.Cells.clear();
        L.RoomCount = 2;
        L.Portals = {LevelPortal({4, 0, 1.5f}, {4, 0, 2.5f}, {4, -2, 2.5f}, {4, -2, 1.5f}, 1, 2)};
        for (const TVector3& o : Objects) {
            TLevelObject d;
            d.Name = "GRAPH\\OBJ3D\\MARKER.TEO";
            d.Position[0] = o.x * 128, d.Position[1] = o.y * 128, d.Position[2] = o.z * 128;
            L.Objects.push_back(d);
        }
        L.ScenePosition[0] = Scene.x * 128, L.ScenePosition[1] = Scene.y * 128;
        L.ScenePosition[2] = Scene.z * 128;
        return L;
    };
    const TVector3 outside{-20, -1, 2}, inRoom1{2, -1, 2}, inRoom2{6, -1, 2};
    const TVector3 room1Centre{2, -1.5f, 2};
    struct Case {
        const char* what;
        TLevelFixture level;
        TVector3 nearCentre; // where the near plane's centre ends up
        bool sees;           // the view starts in a room
    };
    const float n = 0.9f; // the near plane's centre lies 0.9 before the target
    const Case cases[] = {
        {"the first object in a room", level({inRoom1, inRoom2}, {}, true), {2, -1, 2 - n}, true},
        {"the first two objects in no room, the third in room 2",
         level({outside, {2, -1, 40}, inRoom2}, {}, true),
         {6, -1, 2 - n},
         true},
        {"no object in a room: the centre of the first room with faces",
         level({outside, {2, -30, 2}}, {}, true), room1Centre, true},
        {"no objects, the scene position in room 2",
         level({}, inRoom2, true),
         {6, -1, 2 - n},
         true},
        {"no objects, the scene position in no room", level({}, {-50, 0, 0}, true), room1Centre,
         true},
        {"no room has faces: the first object",
         level({outside, inRoom1}, {}, false),
         {-20, -1, 2 - n},
         false},
    };
    TArxTree tree;
    for (const Case& c : cases) {
        TArx_Level l;
        load(c.level, l, tree);
        ASSERT_TRUE(l.FLoaded) << c.what;
        Camera = std::make_unique<TCamera>();
        InitCamera(*Camera, 400, 300);
        AimFirstView(*Camera, l);
        EXPECT_NEAR(Camera->FNearCenter.x, c.nearCentre.x, 1e-4) << c.what;
        EXPECT_NEAR(Camera->FNearCenter.y, c.nearCentre.y, 1e-4) << c.what;
        EXPECT_NEAR(Camera->FNearCenter.z, c.nearCentre.z, 1e-4) << c.what;
        // Looking along +z, up -y.
        EXPECT_NEAR(Camera->FTarget.z - Camera->FEye.z, 1, 1e-5) << c.what;
        EXPECT_EQ(Camera->FTarget.x, Camera->FEye.x) << c.what;
        EXPECT_EQ(Camera->FUp, (TVector3{0, -1, 0})) << c.what;
        l.ComputeVisibility();
        EXPECT_EQ(!l.FVisibleRooms.empty(), c.sees) << c.what;
    }
    Camera.reset();
}

TEST(FirstOfMap, TheFirstValueOfAKeyStaysThroughGrowth) {
    TFirstOfMap<int32_t, uint32_t> m(2);
    const int32_t keys[] = {0, -1, 7, INT32_MIN, INT32_MAX, 64, 128};
    for (uint32_t i = 0; i < 7; ++i) m.Insert(keys[i], i);
    for (int32_t k = 1000; k < 3000; ++k) m.Insert(k, uint32_t(k)); // far past its capacity
    for (uint32_t i = 0; i < 7; ++i) m.Insert(keys[i], 99);          // later values lose
    for (uint32_t i = 0; i < 7; ++i) EXPECT_EQ(m.Find(keys[i], 77), i) << keys[i];
    for (int32_t k = 1000; k < 3000; ++k) ASSERT_EQ(m.Find(k, 77), uint32_t(k));
    EXPECT_EQ(m.Find(5, 77), 77u);
    EXPECT_EQ(m.Find(3000, 77), 77u);
}

TEST(LevelObjects, NamesFromTheObjectFileName) {
    struct Case {
        const char* name;
        int32_t id;
        const char* instance;
        const char* folder;
        const char* script;
    };
    const Case cases[] = {
        {"C:\\ARX\\Graph\\Obj3D\\Interactive\\Items\\Key\\key.teo", 7, "KEY_0007",
         "GRAPH\\OBJ3D\\INTERACTIVE\\ITEMS\\KEY\\", "key.ASL"},
        {"c:\\arx\\graph\\obj3d\\key\\KEY.TEO", 12345, "KEY_2345", "GRAPH\\OBJ3D\\KEY\\",
         "KEY.ASL"},
        {"GRAPH\\A\\Lamp", 0, "LAMP_0000", "GRAPH\\A\\", "Lamp.ASL"},
        {"chest.teo", 42, "CHEST_0042", "", "chest.ASL"},
    };
    for (const Case& c : cases) {
        const TLevelObjectNames n = LevelObjectNames(c.name, c.id);
        EXPECT_EQ(n.Instance, c.instance) << c.name;
        EXPECT_EQ(n.Folder, c.folder) << c.name;
        EXPECT_EQ(n.Script, c.script) << c.name;
    }
}

TEST(LevelObjects, ScriptObjectsPlacedInRoomsWithTheirModels) {
    TTempDir game;
    for (const TSampleFile& f : SampleModels()) {
        std::string p = f.Path;
        for (char& ch : p)
            if (ch == '\\') ch = '/';
        game.Write(p, f.Bytes);
    }
    TLevelFixture L = SampleLevelFixture();
    // A third object whose script the tree does not hold, and the lantern once more.
    TLevelObject ghost = L.Objects[1];
    ghost.Name = "C:\\ARX\\GRAPH\\OBJ3D\\INTERACTIVE\\ITEMS\\GHOST\\GHOST.TEO";
    L.Objects.push_back(ghost);
    TLevelObject second = L.Objects[0];
    second.Identifier = 4;
    second.Position[0] = 60 * 128; // outside every room
    L.Objects.push_back(second);
    for (const TLevelFile& f : SampleLevel()) {
        std::string p = f.Path;
        for (char& ch : p)
            if (ch == '\\') ch = '/';
        if (p.ends_with(".asl")) game.Write(p, f.Bytes);
    }
    // A folder named like the ghost's script is no script.
    game.Write("GRAPH/OBJ3D/INTERACTIVE/ITEMS/GHOST/GHOST/notes.txt", "x");
    PathIndex.Reset();
    TArxTree tree;
    LoadPaks(game.Dir(), tree, {});
    ArxDir = game.Dir();
    TArx_Level level;
    TScriptLevelObjects maker;
    level.FObjectMaker = &maker;
    load(L, level, tree);
    ASSERT_TRUE(level.FLoaded);
    EXPECT_EQ(maker.FModelCache, nullptr); // the caches went with the load
    ASSERT_EQ(level.FObjects.size(), 3u);
    EXPECT_EQ(level.FObjects[0].first, "SAMPLE_LANTERN_0003");
    EXPECT_EQ(level.FObjects[1].first, "SAMPLE_CRATE_0001");
    EXPECT_EQ(level.FObjects[2].first, "SAMPLE_LANTERN_0004");
    EXPECT_EQ(level.FindObject("sample_crate_0001"), level.FObjects[1].second.get());
    EXPECT_EQ(level.FDlfObjects.size(), 4u);
    auto& crate = static_cast<TScriptObj&>(*level.FObjects[1].second);
    auto& lantern = static_cast<TScriptObj&>(*level.FObjects[0].second);
    // The crate's instance script, the lanterns' class script.
    EXPECT_NE(crate.FScriptPath.find("SAMPLE_CRATE_0001"), std::string::npos);
    EXPECT_EQ(lantern.FScriptPath,
              "GRAPH\\OBJ3D\\INTERACTIVE\\ITEMS\\SAMPLE_LANTERN\\sample_lantern.asl");
    EXPECT_EQ(crate.FLevel, &level);
    EXPECT_EQ(crate.FLevelIndex, 1);
    EXPECT_TRUE(crate.FInitialised);
    EXPECT_EQ(crate.FModelCache, nullptr);
    // World positions, the second angle stored as 270 minus the file's.
    EXPECT_FLOAT_EQ(crate.FPosition.z, 5.3f);
    EXPECT_FLOAT_EQ(level.FDlfObjects[1].Position.z, 5.3f);
    EXPECT_FLOAT_EQ(crate.FAngles.y, 30);
    EXPECT_FLOAT_EQ(level.FDlfObjects[1].Angles.y, 240);
    // Models placed and compiled at their positions.
    ASSERT_TRUE(crate.FObj->FLoaded);
    EXPECT_EQ(crate.FObj->FRenderMode, rmCompiled);
    EXPECT_FALSE(crate.FObj->FLoadSounds);
    float mz = 0;
    for (const TModelVertex& v : crate.FObj->FWorkVertices) mz += v.Position.z;
    EXPECT_NEAR(mz / float(crate.FObj->FWorkVertices.size()), 5.3f, 1e-4);
    // Each object in the first room whose box holds it; the far lantern in none.
    EXPECT_EQ(level.FRooms[0]->FObjects, std::vector<TScriptObjBase*>{&lantern});
    EXPECT_EQ(level.FRooms[1]->FObjects, std::vector<TScriptObjBase*>{&crate});
    size_t placed = 0;
    for (const auto& r : level.FRooms) placed += r->FObjects.size();
    EXPECT_EQ(placed, 2u);
    level.Clear();
    EXPECT_TRUE(level.FObjects.empty());
    EXPECT_TRUE(level.FRooms.empty());
    level.Clear(); // twice changes nothing
    EXPECT_FALSE(level.FLoaded);
    PathIndex.Reset();
    ArxDir.clear();
}

TEST(LevelObjects, VisibleObjectsDrawnHostsAndCarriersFirst) {
    TArx_Level level;
    auto make = [&level](const char* name) {
        auto o = std::make_unique<TScriptObj>();
        TScriptObjBase* p = o.get();
        level.FObjects.emplace_back(name, std::move(o));
        return p;
    };
    TScriptObjBase* plain = make("PLAIN");
    TScriptObjBase* host = make("HOST");
    TScriptObjBase* guest = make("GUEST");
    TScriptObjBase* carrier = make("CARRIER");
    TScriptObjBase* carried = make("CARRIED");
    // The guest hangs at a host out of view; the carrier's guest is out of view too.
    guest->FObj->FAttached = true;
    guest->FObj->FHostScript = host;
    auto a = std::make_unique<TObjetAttache>();
    a->FObject = carried->FObj.get();
    a->FScript = carried;
    carrier->FObj->FAttachments.push_back(std::move(a));
    carried->FObj->FAttached = true;
    carried->FObj->FHostScript = carrier;
    level.FVisibleObjects = {plain, guest, carrier};
    level.SortVisibleObjects();
    ASSERT_EQ(level.FVisibleObjects.size(), 5u);
    // Unattached before attached; within each, the ones carrying attachments first.
    EXPECT_EQ(level.FVisibleObjects[0], carrier);
    EXPECT_TRUE(!level.FVisibleObjects[1]->FObj->FAttached &&
                !level.FVisibleObjects[2]->FObj->FAttached);
    EXPECT_TRUE(level.FVisibleObjects[3]->FObj->FAttached &&
                level.FVisibleObjects[4]->FObj->FAttached);
    // Exactly the order of the exchange sort over plain, guest, carrier, host, carried (not
    // a stable one, which would keep plain before host and guest before carried).
    EXPECT_EQ(level.FVisibleObjects,
              (std::vector<TScriptObjBase*>{carrier, host, plain, carried, guest}));
    carrier->FObj->FAttachments.clear();
    guest->FObj->FAttached = carried->FObj->FAttached = false;
    guest->FObj->FHostScript = carried->FObj->FHostScript = nullptr;
}

namespace {

// A game folder holding the one class script of ScriptedObjectsLevel's objects.
struct TMarkerGame {
    TTempDir Game;
    TArxTree Tree;
    TMarkerGame() {
        Game.Write(ScriptedObjectScriptPath, ScriptedObjectScript);
        PathIndex.Reset();
        LoadPaks(Game.Dir(), Tree, {});
        ArxDir = Game.Dir();
    }
    ~TMarkerGame() {
        PathIndex.Reset();
        ArxDir.clear();
    }
};

} // namespace

TEST(LevelObjects, ManyScriptedObjectsCostAtMostEightTimesTheirFilesExplodedBytes) {
    // Objects that never get a model hold no room for its batches.
    TMarkerGame game;
    const TLevelFixture f = ScriptedObjectsLevel(3000, 1);
    const size_t exploded = BuildDlfBody(f).size() + BuildLlfBody(f).size() + BuildFtsBody(f).size();
    TStreams s(f);
    TScriptLevelObjects maker;
    TArx_Level level;
    level.FObjectMaker = &maker;
    size_t peak;
    {
        TAllocationWatch watch;
        LoadArxLevel(s.Dlf, s.Llf, s.Fts, level, game.Tree);
        peak = watch.Peak();
    }
    ASSERT_TRUE(level.FLoaded);
    ASSERT_EQ(level.FObjects.size(), 3000u);
    EXPECT_LE(peak, 8 * exploded) << peak << " bytes for " << exploded << " exploded";
}

TEST(LevelObjects, ObjectsOfOneClassReadTheirScriptOnceALoad) {
    TMarkerGame game;
    int reads = 0;
    const TNodeReader before = ScriptNodeReader;
    ScriptNodeReader = [&reads](TMemoryStream& Dest, TTreeNode* Node) {
        ++reads;
        LoadNodeData(Dest, Node);
    };
    const TLevelFixture f = ScriptedObjectsLevel(50, 1);
    TScriptLevelObjects maker;
    TArx_Level level;
    level.FObjectMaker = &maker;
    load(f, level, game.Tree);
    ASSERT_TRUE(level.FLoaded);
    ASSERT_EQ(level.FObjects.size(), 50u);
    // Read once, and once more to be remembered; every object has the script's lines.
    EXPECT_EQ(reads, 2);
    for (const auto& o : level.FObjects) {
        std::vector<std::string> lines;
        static_cast<TScriptObj&>(*o.second).GetOwnLines(lines);
        EXPECT_EQ(lines, (std::vector<std::string>{"ON INIT {", "  ACCEPT", "}"}));
    }
    // After the load the reader is the one of before: each read reads.
    TTreeNode* node = static_cast<TScriptObj&>(*level.FObjects[0].second).FNode;
    for (int i = 0; i < 2; ++i) {
        TMemoryStream s;
        ScriptNodeReader(s, node);
        EXPECT_EQ(s.Size(), int64_t(std::strlen(ScriptedObjectScript)));
    }
    EXPECT_EQ(reads, 4);
    ScriptNodeReader = before;
}

TEST(LevelReading, PortalRecordsStayInTheBodyAndPortalsJoinTheirRoomsInOrder) {
    // 10,000 portals (more than a block of those made side by side) in one doorway, between
    // rooms 0 and 1 or the other way round, every seventh from room 1 to itself; the FTS
    // ends without its room-distance table, so its prefix is read, then the whole.
    TLevelFixture f = PortalsLevel(10000);
    for (size_t k = 0; k < f.Portals.size(); ++k) {
        if (k % 2) std::swap(f.Portals[k].Room1, f.Portals[k].Room2);
        if (k % 7 == 0) f.Portals[k].Room1 = f.Portals[k].Room2 = 1;
        f.Portals[k].Corners[0][1] = -float(k % 100); // the records differ
    }
    const std::string body = BuildFtsBody(f);
    TStreams s(BuildDlf(f), BuildLlf(f), BuildFts(f));
    TArxTree tree;
    TArx_Level level;
    size_t peak;
    {
        TAllocationWatch watch;
        LoadArxLevel(s.Dlf, s.Llf, s.Fts, level, tree);
        peak = watch.Peak();
    }
    ASSERT_TRUE(level.FLoaded);
    ASSERT_EQ(level.FPortalRecords.size(), 10000u);
    ASSERT_EQ(level.FPortals.size(), 10000u);
    // The body once, and the portals made from it (under 200 bytes each).
    EXPECT_LE(peak, body.size() + 10000 * 200 + (1 << 20)) << peak << " for a body of "
                                                            << body.size();
    std::vector<TArxPortal*> want[2];
    for (size_t k = 0; k < 10000; ++k) {
        const TArxPortal& p = *level.FPortals[k];
        const TLevelPortal& rec = f.Portals[k];
        EXPECT_EQ(level.FPortalRecords[k].Room1, rec.Room1);
        ASSERT_EQ(p.FRooms.size(), 2u);
        EXPECT_EQ(p.FRooms[0], level.FRooms[size_t(rec.Room1)].get()) << k;
        EXPECT_EQ(p.FRooms[1], level.FRooms[size_t(rec.Room2)].get()) << k;
        EXPECT_FLOAT_EQ(p.FMin.y, std::min(-2.0f, -float(k % 100) / 128)) << k;
        want[rec.Room1].push_back(level.FPortals[k].get());
        want[rec.Room2].push_back(level.FPortals[k].get());
    }
    EXPECT_TRUE(level.FRooms[0]->FPortals == want[0]);
    EXPECT_TRUE(level.FRooms[1]->FPortals == want[1]);
}

TEST(LevelReading, ClearGivesBackWhatTheLevelHeld) {
    // A body of 3 MB (portal records) and 2 MB of DLF objects: once cleared, the level that
    // stays (the main window's one) holds none of it.
    TLevelFixture f = PortalsLevel(8000);
    f.Objects = ScriptedObjectsLevel(3000, 1).Objects;
    TStreams s(f);
    TArxTree tree;
    auto inUse = [] {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        return int64_t(__sanitizer_get_current_allocated_bytes());
#else
        return int64_t(mallinfo2().uordblks + mallinfo2().hblkhd);
#endif
    };
    TArx_Level level;
    const int64_t before = inUse();
    LoadArxLevel(s.Dlf, s.Llf, s.Fts, level, tree);
    ASSERT_TRUE(level.FLoaded);
    EXPECT_GT(inUse() - before, 4 << 20);
    level.Clear();
    EXPECT_LT(inUse() - before, 1 << 20);
}

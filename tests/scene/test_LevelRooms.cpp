// The room that holds a point: objects placed in rooms and the first view of a level, each
// checked against the room-by-room scan on generated rooms (random, overlapping, nested,
// repeated, empty, on borders, not numbers, huge).
#include "scene/u_Camera.h"
#include "scene/u_Level.h"
#include "tests/scene/LevelTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace {

// The scans the finder stands for: every room in order, the first that holds the point.
int32_t scanExact(const TArx_Level& L, const TVector3& P) {
    for (size_t r = 0; r < L.FRooms.size(); ++r) {
        const TArxRoom& room = *L.FRooms[r];
        if (P.x >= room.FMin.x && P.x <= room.FMax.x && P.y >= room.FMin.y && P.y <= room.FMax.y &&
            P.z >= room.FMin.z && P.z <= room.FMax.z)
            return int32_t(r);
    }
    return -1;
}

int32_t scanRounded(const TArx_Level& L, const TVector3& P) {
    for (size_t r = 0; r < L.FRooms.size(); ++r)
        if (StartsVisibility(*L.FRooms[r], P)) return int32_t(r);
    return -1;
}

const float NaN = std::numeric_limits<float>::quiet_NaN();
const float Inf = std::numeric_limits<float>::infinity();

// Coordinates that matter to the two box tests: a small lattice (so points fall on
// borders), both zeros, the hundredths' edges around 0 and 1, huge values, infinities and
// not-a-number.
float special(std::mt19937& R) {
    static const float values[] = {0.0f,   -0.0f, 0.004f,  -0.004f, 0.0099f, -0.0099f,
                                   0.01f,  1.0f,  1.0099f, 0.999f,  -1.0f,   1e30f,
                                   -1e30f, 3e38f, -3e38f,  Inf,     -Inf,    NaN};
    return values[R() % std::size(values)];
}

float coordinate(std::mt19937& R, int Kind) {
    switch (Kind) {
    case 3: // between the slabs below
        return float(int(R() % 13) - 6) * 0.5f;
    case 0: // lattice: borders shared between rooms
        return float(int(R() % 9) - 4);
    case 1: // anywhere in a few units
        return std::uniform_real_distribution<float>(-5, 5)(R);
    default:
        return R() % 4 == 0 ? special(R) : float(int(R() % 9) - 4) * 0.5f;
    }
}

// Rooms of Count boxes: some without faces (the zero box), some repeated, the rest from
// two corners of Kind's coordinates.
void makeRooms(TArx_Level& L, std::mt19937& R, int Count, int Kind) {
    L.FRooms.clear();
    for (int i = 0; i < Count; ++i) {
        auto room = std::make_unique<TArxRoom>();
        const unsigned pick = R() % 10;
        if (Kind == 3) {
            // Slabs that all cross y = 0 and z = 0, left and right of x = 0 by turns, their
            // middles spread along y: the points between them lie in the box around many.
            const float x = (i % 2) ? 1.0f : -2.0f, c = float(i - Count / 2) * 3;
            room->FMin = {x, c - 1000, -1};
            room->FMax = {x + float(R() % 2), c + 1000, 1};
            room->FHasFaces = true;
        } else if (pick == 0) {
            // Empty: the zero box and no faces.
        } else if (pick == 1 && !L.FRooms.empty()) {
            const TArxRoom& other = *L.FRooms[R() % L.FRooms.size()];
            room->FMin = other.FMin, room->FMax = other.FMax;
            room->FHasFaces = other.FHasFaces;
        } else {
            float a[3], b[3];
            for (int k = 0; k < 3; ++k) a[k] = coordinate(R, Kind), b[k] = coordinate(R, Kind);
            // Mostly ordered corners, sometimes not (such a box holds nothing).
            if (R() % 8 != 0)
                for (int k = 0; k < 3; ++k)
                    if (b[k] < a[k]) std::swap(a[k], b[k]);
            room->FMin = {a[0], a[1], a[2]};
            room->FMax = {b[0], b[1], b[2]};
            room->FHasFaces = R() % 6 != 0;
        }
        L.FRooms.push_back(std::move(room));
    }
}

TVector3 point(std::mt19937& R, const TArx_Level& L, int Kind) {
    // Often a room's corner or the middle of its box, otherwise anywhere.
    if (!L.FRooms.empty() && R() % 3 == 0) {
        const TArxRoom& room = *L.FRooms[R() % L.FRooms.size()];
        switch (R() % 3) {
        case 0:
            return room.FMin;
        case 1:
            return room.FMax;
        default:
            return {(room.FMin.x + room.FMax.x) / 2, (room.FMin.y + room.FMax.y) / 2,
                    (room.FMin.z + room.FMax.z) / 2};
        }
    }
    return {coordinate(R, Kind), coordinate(R, Kind), coordinate(R, Kind)};
}

} // namespace

TEST(RoomFinder, TheFirstRoomHoldingAPointIsTheScansOnGeneratedRooms) {
    std::mt19937 random(20270104);
    struct Shape {
        const char* what;
        int rooms, kind;
    };
    const Shape shapes[] = {
        {"a few rooms on a lattice", 6, 0},
        {"many rooms on a lattice", 300, 0},
        {"random boxes", 200, 1},
        {"one room", 1, 2},
        {"edges, huge values and NaN", 120, 2},
        {"many rooms, edges and NaN", 2000, 2},
        {"crossing slabs", 500, 3},
    };
    for (const Shape& s : shapes)
        for (int level = 0; level < 8; ++level) {
            TArx_Level L;
            makeRooms(L, random, s.rooms, s.kind);
            std::vector<TVector3> points;
            for (int q = 0; q < 400; ++q) points.push_back(point(random, L, s.kind));
            const std::vector<int32_t> exact =
                FirstRoomsHolding(L.FRooms, points, TRoomRule::ExactBox);
            const std::vector<int32_t> rounded =
                FirstRoomsHolding(L.FRooms, points, TRoomRule::RoundedBox);
            ASSERT_EQ(exact.size(), points.size());
            ASSERT_EQ(rounded.size(), points.size());
            for (size_t q = 0; q < points.size(); ++q) {
                const TVector3& p = points[q];
                ASSERT_EQ(exact[q], scanExact(L, p)) << s.what << " level " << level << " at "
                                                     << p.x << ", " << p.y << ", " << p.z;
                ASSERT_EQ(rounded[q], scanRounded(L, p)) << s.what << " level " << level
                                                         << " at " << p.x << ", " << p.y << ", "
                                                         << p.z;
            }
        }
}

TEST(RoomFinder, RepeatedAndNestedBoxesGiveTheLowestRoom) {
    // Room 0 without faces (the zero box); 1 and 3 the same box; 2 inside it; 4 around all.
    TArx_Level L;
    auto add = [&L](TVector3 Min, TVector3 Max, bool Faces) {
        auto r = std::make_unique<TArxRoom>();
        r->FMin = Min, r->FMax = Max, r->FHasFaces = Faces;
        L.FRooms.push_back(std::move(r));
    };
    add({0, 0, 0}, {0, 0, 0}, false);
    add({1, 1, 1}, {3, 3, 3}, true);
    add({2, 2, 2}, {2.5f, 2.5f, 2.5f}, true);
    add({1, 1, 1}, {3, 3, 3}, true);
    add({-9, -9, -9}, {9, 9, 9}, true);
    struct Case {
        TVector3 p;
        int32_t exact, rounded;
    };
    const Case cases[] = {
        {{0, 0, 0}, 0, 4},          // the empty room's zero box, but it starts no view
        {{-0.0f, 0, -0.0f}, 0, 4},  // -0 is 0
        {{0.004f, 0, 0}, 4, 4},     // off the zero box
        {{2.2f, 2.2f, 2.2f}, 1, 1}, // inside 1, 2 and 3: the first
        {{3, 3, 3}, 1, 1},          // on the border of 1 and 3
        {{3.004f, 2, 2}, 4, 1},     // beyond 1 by less than a hundredth
        {{9, -9, 9}, 4, 4},         // the corner of the outer room
        {{9.5f, 0, 0}, -1, -1},     // outside every room
        {{NaN, 2, 2}, -1, 4},       // not a number: in no box; to the hundredth, 0
        {{Inf, 0, 0}, -1, -1},
    };
    std::vector<TVector3> points;
    for (const Case& c : cases) points.push_back(c.p);
    const std::vector<int32_t> exact = FirstRoomsHolding(L.FRooms, points, TRoomRule::ExactBox);
    const std::vector<int32_t> rounded = FirstRoomsHolding(L.FRooms, points, TRoomRule::RoundedBox);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(exact[i], c.exact) << c.p.x << ", " << c.p.y << ", " << c.p.z;
        EXPECT_EQ(rounded[i], c.rounded) << c.p.x << ", " << c.p.y << ", " << c.p.z;
        EXPECT_EQ(scanExact(L, c.p), c.exact) << c.p.x; // the table is the scan's
        EXPECT_EQ(scanRounded(L, c.p), c.rounded) << c.p.x;
    }
}

TEST(RoomFinder, ObjectsPlacedInTheRoomsTheScanGives) {
    std::mt19937 random(11);
    for (int kind = 0; kind < 3; ++kind) {
        TArx_Level L;
        makeRooms(L, random, 150, kind);
        for (int i = 0; i < 600; ++i) {
            auto o = std::make_unique<TScriptObjBase>();
            o->FPosition = point(random, L, kind);
            L.FObjects.emplace_back("O", std::move(o));
        }
        PlaceObjectsInRooms(L);
        std::vector<std::vector<TScriptObjBase*>> want(L.FRooms.size());
        for (auto& o : L.FObjects) {
            const int32_t r = scanExact(L, o.second->FPosition);
            if (r >= 0) want[size_t(r)].push_back(o.second.get());
        }
        for (size_t r = 0; r < L.FRooms.size(); ++r)
            EXPECT_EQ(L.FRooms[r]->FObjects, want[r]) << "kind " << kind << " room " << r;
    }
}

namespace {

// The first view by the scan: the aim at the first DLF object (none: the scene position);
// when that sees no room with faces, the next objects in order; then the centre of the
// first room with faces.
void scanFirstView(TCamera& C, const TArx_Level& L) {
    auto aim = [&C, &L](const TVector3& T) {
        C.LookAt({T.x, T.y, T.z - 1}, T, {0, -1, 0});
        C.UpdateFrustum();
        return scanRounded(L, C.FNearCenter) >= 0;
    };
    const TArxRoom* faced = nullptr;
    for (const auto& r : L.FRooms)
        if (r->FHasFaces && !faced) faced = r.get();
    const bool objects = L.FDlfHeader.ObjectCount() != 0 && !L.FDlfObjects.empty();
    if (aim(objects ? L.FDlfObjects[0].Position : L.FSceneHeader.ScenePosition) || !faced) return;
    for (size_t i = 1; objects && i < L.FDlfObjects.size(); ++i)
        if (aim(L.FDlfObjects[i].Position)) return;
    TVector3 centre;
    VecMiddle(faced->FMin, faced->FMax, centre);
    const TVector3 eye{centre.x, centre.y, centre.z - C.FNear};
    C.LookAt(eye, {eye.x, eye.y, eye.z + 1}, {0, -1, 0});
    C.UpdateFrustum();
}

bool same(const TVector3& A, const TVector3& B) {
    return std::memcmp(&A, &B, sizeof A) == 0;
}

} // namespace

TEST(LevelFirstView, TheViewTheScanGivesOnGeneratedLevels) {
    std::mt19937 random(5);
    TArxTree tree;
    for (int level = 0; level < 30; ++level) {
        // Rooms of a quad or two at random places (overlapping, some rooms without faces),
        // and objects near them, on their borders or anywhere.
        TLevelFixture f;
        f.RoomCount = int32_t(random() % 40);
        f.RoomDistances = false;
        f.Textures = {{1, "T.bmp"}};
        f.Cells.resize(1);
        auto c = [&random] { return float(int(random() % 41) - 20) * 0.5f; };
        for (int r = 0; r <= f.RoomCount; ++r)
            for (int k = int(random() % 3); k > 0; --k) {
                const float x = c(), y = c(), z = c(), w = 0.5f + float(random() % 6);
                f.Cells[0].Polys.push_back(LevelQuad({x, y, z}, {x + w, y, z},
                                                     {x + w, y - w, z + w}, {x, y - w, z + w}, 1,
                                                     int16_t(r)));
            }
        const int objects = int(random() % 12);
        for (int i = 0; i < objects; ++i) {
            TLevelObject o;
            o.Name = "GRAPH\\OBJ3D\\MARKER.TEO";
            float p[3] = {c(), c(), c()};
            if (random() % 4 == 0) p[0] = special(random);
            for (int k = 0; k < 3; ++k) o.Position[k] = p[k] * 128;
            f.Objects.push_back(o);
        }
        for (float& s : f.ScenePosition) s = c() * 128;
        TArx_Level L;
        LoadFixtureLevel(f, L, tree);
        ASSERT_TRUE(L.FLoaded);
        TCamera got, want;
        InitCamera(got, 400, 300);
        InitCamera(want, 400, 300);
        AimFirstView(got, L);
        scanFirstView(want, L);
        EXPECT_TRUE(same(got.FEye, want.FEye) && same(got.FTarget, want.FTarget) &&
                    same(got.FNearCenter, want.FNearCenter))
            << "level " << level << ": eye " << got.FEye.x << ", " << got.FEye.y << ", "
            << got.FEye.z << " against " << want.FEye.x << ", " << want.FEye.y << ", "
            << want.FEye.z;
    }
}

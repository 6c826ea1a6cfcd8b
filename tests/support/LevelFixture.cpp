/*
 * Builds the three files of a level (DLF, LLF and FTS) as bytes from one TLevelFixture, and fills
 * such fixtures for tests, sample data and large generated cases. The Build...Body functions write
 * the plain bytes; BuildDlf, BuildLlf and BuildFts compress them and add any uncompressed header.
 * The files depend on each other: the LLF colours follow the order of the cells and polygons that
 * the FTS writes, so all three should come from the same fixture. The Level... helpers take world
 * units and scale them by 128, while positions set directly in a fixture are already in file
 * units.
 */
#include "tests/support/LevelFixture.h"

#include "archive/PKCmp.h"
#include "tests/support/ByteWriter.h"
#include "tests/support/FtlFixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

void zeros(std::string& S, size_t N) {
    S.append(N, '\0');
}

// Overwrites bytes of a record that was made at full size beforehand, where Put32 would append; At
// + 3 must lie inside S.
void patch32(std::string& S, size_t At, int32_t V) {
    for (int i = 0; i < 4; ++i) S[At + size_t(i)] = char((uint32_t(V) >> (8 * i)) & 0xFF);
}

// Copies the bits of the float, not its value: 1.0 is stored as 0x3F800000.
void patchF32(std::string& S, size_t At, float V) {
    int32_t bits;
    std::memcpy(&bits, &V, 4);
    patch32(S, At, bits);
}

// Keeps at most Size - 1 characters, so the field ends in at least one zero even when the text is
// too long.
void putText(std::string& S, const std::string& Text, size_t Size) {
    std::string t = Text.substr(0, Size - 1);
    S += t;
    zeros(S, Size - t.size());
}

std::string implode(const std::string& Body) {
    const std::vector<uint8_t> packed =
        PKCmp::ImplodeBytes(reinterpret_cast<const uint8_t*>(Body.data()), Body.size());
    return std::string(packed.begin(), packed.end());
}

// The counts must match what BuildDlfBody writes. They go out as given, so a negative count stays
// in the header while the body holds no records for it.
std::string dlfHeader(const TLevelFixture& L) {
    std::string h(DlfHeaderSize, '\0');
    patch32(h, 304, L.Scenes);
    patch32(h, DlfObjectCountAt, int32_t(L.Objects.size()));
    patch32(h, 312, L.Nodes);
    patch32(h, 1356, L.Fogs);
    patch32(h, 1372, int32_t(L.Paths.size()));
    return h;
}

TLevelVertex vertex(const float (&P)[3], float U, float V, uint32_t Color) {
    TLevelVertex v;
    v.X = P[0] * 128, v.Y = P[1] * 128, v.Z = P[2] * 128;
    v.U = U, v.V = V;
    v.Color = Color;
    return v;
}

} // namespace

// Scenes, objects, fogs, nodes and paths follow each other without any marker, so a reader needs
// the header's counts and the record sizes to find its way. Changing one size or the order shifts
// everything behind it. An object record takes 512 + 12 + 12 + 4 + 124 = 664 bytes.
std::string BuildDlfBody(const TLevelFixture& L) {
    std::string s;
    zeros(s, size_t(std::max(0, L.Scenes)) * 640);
    for (const TLevelObject& o : L.Objects) {
        putText(s, o.Name, 512);
        for (float p : o.Position) PutF32(s, p);
        for (float a : o.Angles) PutF32(s, a);
        PutI32(s, o.Identifier);
        zeros(s, 124);
    }
    zeros(s, size_t(std::max(0, L.Fogs)) * 592);
    zeros(s, size_t(std::max(0, L.Nodes)) * 204);
    for (size_t i = 0; i < L.Paths.size(); ++i) {
        const int32_t ways = L.Paths[i];
        // PathSpots may be shorter than Paths, and a spot may have fewer points than the path has
        // ways; whatever is missing stays zero while the counts still hold.
        const TLevelPath* spot = i < L.PathSpots.size() ? &L.PathSpots[i] : nullptr;
        std::string rec(608, '\0');
        if (spot)
            for (int k = 0; k < 3; ++k) patchF32(rec, 80 + 4 * size_t(k), spot->Position[k]);
        patch32(rec, 92, ways);
        s += rec;
        // The ways follow their own path record directly, so a path with 3 ways takes 608 + 3 * 68
        // = 812 bytes.
        for (int32_t w = 0; w < ways; ++w) {
            std::string way(68, '\0');
            if (spot && size_t(w) < spot->Points.size())
                for (int k = 0; k < 3; ++k)
                    patchF32(way, 4 * size_t(k), spot->Points[size_t(w)][size_t(k)]);
            s += way;
        }
    }
    return s;
}

std::string BuildLlfBody(const TLevelFixture& L) {
    std::string s(LlfHeaderSize, '\0');
    patch32(s, 280, L.Lights);
    for (int i = 0; i < L.Lights; ++i) {
        std::string light(296, '\0');
        // Fills the record with a pattern that differs from light to light. A light with an entry
        // in LightSpots then gets its position over bytes 0 to 11 and its colour over bytes 12 to
        // 23; the others keep the pattern there too.
        for (int k = 0; k < 296; ++k) light[size_t(k)] = char(k * 7 + i);
        if (size_t(i) < L.LightSpots.size())
            for (int k = 0; k < 3; ++k) {
                patchF32(light, 4 * size_t(k), L.LightSpots[size_t(i)].Position[k]);
                patchF32(light, 12 + 4 * size_t(k), L.LightSpots[size_t(i)].Color[k]);
            }
        s += light;
    }
    // One colour per corner, with no reference back to the polygon: a reader must walk the cells
    // and polygons in this same order, taking four for a quad and three for a triangle. A quad
    // followed by a triangle uses colours 0 to 3 and 4 to 6.
    std::vector<uint32_t> colors;
    for (const TLevelCell& c : L.Cells)
        for (const TLevelPoly& p : c.Polys)
            for (int j = 0; j < (p.Quad ? 4 : 3); ++j) colors.push_back(p.Vertices[j].Color);
    // A ColorCount of 0 or more forces the number of colours, cutting the list or padding it with
    // opaque grey, so a fixture can disagree with its own polygons.
    if (L.ColorCount >= 0) colors.resize(size_t(L.ColorCount), 0xFF808080);
    std::string lighting(16, '\0');
    patch32(lighting, 0, int32_t(colors.size()));
    s += lighting;
    for (uint32_t c : colors) Put32(s, c);
    return s;
}

std::string BuildFtsBody(const TLevelFixture& L) {
    std::string s;
    PutI32(s, 0);
    PutI32(s, L.GridX);
    PutI32(s, L.GridZ);
    PutI32(s, int32_t(L.Textures.size()));
    PutI32(s, 0);
    PutI32(s, int32_t(L.AnchorLinks.size()));
    for (float p : L.PlayerPosition) PutF32(s, p);
    for (float p : L.ScenePosition) PutF32(s, p);
    PutI32(s, int32_t(L.Portals.size()));
    PutI32(s, L.RoomCount);
    for (const TLevelTexture& t : L.Textures) {
        PutI32(s, t.Identifier);
        Put32(s, 0);
        putText(s, t.Path, 256);
    }
    const TLevelCell empty;
    for (int z = 0; L.GridX > 0 && z < L.GridZ; ++z) // a width of 0 holds no cells
        for (int x = 0; x < L.GridX; ++x) {
            // Cells lie row by row along x: with GridX = 2 the cell x = 0, z = 1 is number 2. The
            // grid may be larger than L.Cells; the cells past its end are written as empty ones.
            const size_t i = size_t(z) * size_t(L.GridX) + size_t(x);
            const TLevelCell& c = i < L.Cells.size() ? L.Cells[i] : empty;
            PutI32(s, int32_t(c.Polys.size()));
            PutI32(s, int32_t(c.Anchors.size()));
            for (const TLevelPoly& p : c.Polys) {
                // Every entry of Vertices is written, for a triangle too, which keeps the record
                // size the same; the flag further down tells the two apart.
                for (const TLevelVertex& v : p.Vertices) {
                    // The file stores Y before X.
                    PutF32(s, v.Y);
                    PutF32(s, v.X);
                    PutF32(s, v.Z);
                    PutF32(s, v.U);
                    PutF32(s, v.V);
                }
                PutI32(s, p.Texture);
                zeros(s, 72);
                PutF32(s, p.Transparency);
                zeros(s, 4);
                PutI32(s, p.Quad ? 0x40 : 0);
                // Room -1 goes out as 0xFFFF.
                Put16(s, uint16_t(p.Room));
                zeros(s, 2);
            }
            for (int32_t a : c.Anchors) PutI32(s, a);
        }
    for (const std::vector<int32_t>& links : L.AnchorLinks) {
        std::string a(24, '\0');
        // The number of links is a 16-bit value at bytes 20 and 21 of the anchor's record, and the
        // links themselves follow it.
        a[20] = char(links.size() & 0xFF);
        a[21] = char((links.size() >> 8) & 0xFF);
        s += a;
        for (int32_t k : links) PutI32(s, k);
    }
    // Without a positive RoomCount the body ends here, so portals in the fixture are counted in
    // the header but not written.
    if (L.RoomCount <= 0) return s;
    for (const TLevelPortal& p : L.Portals) {
        zeros(s, 52);
        for (const auto& c : p.Corners) {
            for (float v : c) PutF32(s, v);
            zeros(s, 20);
        }
        zeros(s, 204);
        PutI32(s, p.Room1);
        PutI32(s, p.Room2);
        zeros(s, 4);
    }
    // RoomCount is the highest room number, not the number of rooms: a value of 3 gives the four
    // records 0 to 3. Rooms missing from L.Rooms get a default record.
    for (int32_t i = 0; i <= L.RoomCount; ++i) {
        const TLevelRoom none;
        const TLevelRoom& r = size_t(i) < L.Rooms.size() ? L.Rooms[size_t(i)] : none;
        PutI32(s, int32_t(r.Portals.size()));
        PutI32(s, r.PolyRefs);
        zeros(s, 24);
        for (int32_t p : r.Portals) PutI32(s, p);
        // Eight zero bytes for each polygon reference; PolyRefs must not be negative, as it is
        // turned into an unsigned size.
        zeros(s, size_t(r.PolyRefs) * 8);
    }
    // One 28-byte entry for each ordered pair of rooms, so the table grows with the square: 4
    // rooms take 448 bytes, 1000 rooms 28 million. That is why the fixtures with many empty rooms
    // switch it off.
    if (L.RoomDistances) zeros(s, size_t(L.RoomCount + 1) * size_t(L.RoomCount + 1) * 28);
    return s;
}

// The header stays uncompressed and only the body is packed, unlike BuildLlf, which packs its
// header along with the rest.
std::string BuildDlf(const TLevelFixture& L) {
    return dlfHeader(L) + implode(BuildDlfBody(L));
}

std::string BuildLlf(const TLevelFixture& L) {
    return implode(BuildLlfBody(L));
}

std::string BuildFts(const TLevelFixture& L) {
    const std::string body = BuildFtsBody(L);
    std::string h(FtsHeaderSize, '\0');
    // The text has 15 characters, so the sixteenth byte copied is its closing zero.
    for (int i = 0; i < 16; ++i) h[size_t(i)] = "GAME\\LEVEL1.FTS"[i];
    patch32(h, FtsUniqueCountAt, L.UniqueHeaders);
    // The size before packing, so the body has to be built before the header can be finished. The
    // unique records go between the two, uncompressed.
    patch32(h, FtsExplodedAt, int32_t(body.size()));
    std::string unique(size_t(std::max(0, L.UniqueHeaders)) * 768, '\x11');
    return h + unique + implode(body);
}

TLevelPoly LevelQuad(const float (&A)[3], const float (&B)[3], const float (&C)[3],
                     const float (&D)[3], int32_t Texture, int16_t Room, float Transparency,
                     uint32_t Color) {
    TLevelPoly p;
    p.Quad = true;
    // File order 0, 1, 3, 2 is the loop A, B, C, D.
    p.Vertices[0] = vertex(A, 0, 0, Color);
    p.Vertices[1] = vertex(B, 1, 0, Color);
    // C goes to slot 3 and D to slot 2. Code that recolours an edge afterwards, as boxRoom does
    // for the tops of its walls, relies on these slots.
    p.Vertices[3] = vertex(C, 1, 1, Color);
    p.Vertices[2] = vertex(D, 0, 1, Color);
    p.Texture = Texture;
    p.Room = Room;
    p.Transparency = Transparency;
    return p;
}

TLevelPoly LevelTriangle(const float (&A)[3], const float (&B)[3], const float (&C)[3],
                         int32_t Texture, int16_t Room, float Transparency, uint32_t Color) {
    TLevelPoly p;
    p.Vertices[0] = vertex(A, 0, 0, Color);
    p.Vertices[1] = vertex(B, 1, 0, Color);
    p.Vertices[2] = vertex(C, 0.5f, 1, Color);
    p.Texture = Texture;
    p.Room = Room;
    p.Transparency = Transparency;
    return p;
}

TLevelPortal LevelPortal(const float (&A)[3], const float (&B)[3], const float (&C)[3],
                         const float (&D)[3], int32_t Room1, int32_t Room2) {
    TLevelPortal p;
    const float* c[4] = {A, B, C, D};
    // Corners keep the loop order A, B, C, D here, without the swap that LevelQuad makes.
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k) p.Corners[i][k] = c[i][k] * 128;
    p.Room1 = Room1;
    p.Room2 = Room2;
    return p;
}

// ---- the sample level ----

namespace {

// Texture identifiers of the sample level.
enum : int32_t { texStone = 10, texBrick = 11, texWood = 12, texGlass = 13, texMissing = 14 };

// The walls of a box room x0..x1, z0..z1, floor y = 0, ceiling y = -3 (y points down), with
// a doorway 1 wide and 2 high in the middle of the walls listed in Doors ("-x", "+x", "-z",
// "+z"). Walls are lit brighter near the floor.
void boxRoom(std::vector<TLevelPoly>& Out, float X0, float X1, float Z0, float Z1, int16_t Room,
             const std::string& Doors, uint32_t Tint) {
    const float top = -3, door = -2;
    auto shade = [Tint](float Y) {
        // Gives two steps, not a gradient: heights less than halfway up keep the full tint, the
        // rest get 0.55 + 0.45 * 0.6 = 0.82 of it. A channel of 224 becomes 183 at y = -2 or y =
        // -3.
        const double f = 0.55 + 0.45 * (Y / -3.0 < 0.5 ? 1.0 : 0.6);
        const uint32_t r = uint32_t(((Tint >> 16) & 255) * f),
                       g = uint32_t(((Tint >> 8) & 255) * f), b = uint32_t((Tint & 255) * f);
        return 0xFF000000u | r << 16 | g << 8 | b;
    };
    // Floor of two triangles per half (triangles), ceiling one quad.
    const float xm = (X0 + X1) / 2;
    Out.push_back(LevelTriangle({X0, 0, Z0}, {xm, 0, Z0}, {X0, 0, Z1}, texStone, Room, 0, Tint));
    Out.push_back(
        LevelTriangle({xm, 0, Z0}, {xm, 0, Z1}, {X0, 0, Z1}, texStone, Room, 0, shade(-2.0f)));
    Out.push_back(
        LevelQuad({xm, 0, Z0}, {X1, 0, Z0}, {X1, 0, Z1}, {xm, 0, Z1}, texStone, Room, 0, Tint));
    Out.push_back(LevelQuad({X0, top, Z0}, {X1, top, Z0}, {X1, top, Z1}, {X0, top, Z1}, texWood,
                            Room, 0, shade(-3)));
    // One wall from (ax, az) to (bx, bz), with or without a doorway in its middle.
    auto wall = [&](float ax, float az, float bx, float bz, bool hasDoor) {
        const uint32_t lo = shade(0), hi = shade(-3);
        if (!hasDoor) {
            TLevelPoly q = LevelQuad({ax, 0, az}, {bx, 0, bz}, {bx, top, bz}, {ax, top, az},
                                     texBrick, Room, 0, lo);
            // Slots 2 and 3 are the two upper corners, so the wall runs from the lighter floor
            // edge to a darker top.
            q.Vertices[3].Color = q.Vertices[2].Color = hi;
            Out.push_back(q);
            return;
        }
        const float mx = (ax + bx) / 2, mz = (az + bz) / 2;
        // Half a unit along the wall's direction, whatever its length or axis. For a wall from (0,
        // 0) to (4, 0) the middle is 2 and the doorway runs from 1.5 to 2.5. The wall must be
        // longer than 1 to leave room for the pieces on both sides.
        const float dx = (bx - ax) / std::hypot(bx - ax, bz - az) * 0.5f,
                    dz = (bz - az) / std::hypot(bx - ax, bz - az) * 0.5f;
        const float lx = mx - dx, lz = mz - dz, rx = mx + dx, rz = mz + dz;
        Out.push_back(LevelQuad({ax, 0, az}, {lx, 0, lz}, {lx, top, lz}, {ax, top, az}, texBrick,
                                Room, 0, lo));
        Out.push_back(LevelQuad({rx, 0, rz}, {bx, 0, bz}, {bx, top, bz}, {rx, top, rz}, texBrick,
                                Room, 0, lo));
        // The piece above the doorway, from y = -2 up to the ceiling at -3.
        Out.push_back(LevelQuad({lx, door, lz}, {rx, door, rz}, {rx, top, rz}, {lx, top, lz},
                                texBrick, Room, 0, hi));
    };
    // The four calls run round the room in one direction, so the corners of each wall turn the
    // same way as seen from inside; swapping the ends of one would turn it over.
    wall(X0, Z0, X1, Z0, Doors.find("-z") != std::string::npos);
    wall(X1, Z1, X0, Z1, Doors.find("+z") != std::string::npos);
    wall(X0, Z1, X0, Z0, Doors.find("-x") != std::string::npos);
    wall(X1, Z0, X1, Z1, Doors.find("+x") != std::string::npos);
}

} // namespace

TLevelFixture SampleLevelFixture() {
    TLevelFixture L;
    L.Scenes = 1;
    L.Fogs = 1;
    L.Nodes = 2;
    // A warm light in the first room, in view at the start, and a path from the first room
    // into the second.
    L.Lights = 1;
    L.LightSpots = {{{1.4f * 128, -1.9f * 128, 3 * 128}, {1, 0.8f, 0.2f}}};
    L.Paths = {3};
    // Taken as offsets from the path's position, the points reach the second room: 2.6 + 2.4 puts
    // the second at z = 5.0 and 2.6 + 3.9 the third at 6.5, both past the doorway at z = 4. Paths
    // above must give the same number of ways.
    L.PathSpots = {{{2.6f * 128, -1 * 128, 2.6f * 128},
                    {{{0, 0, 0}}, {{0, 0, 2.4f * 128}}, {{-1.2f * 128, -0.2f * 128, 3.9f * 128}}}}};
    L.UniqueHeaders = 1;
    L.PlayerPosition[0] = 2 * 128, L.PlayerPosition[1] = -1.5f * 128, L.PlayerPosition[2] = 1 * 128;
    // Polygons refer to a texture by its identifier, not by its place in this list.
    L.Textures = {{texStone, "GRAPH\\LEVELS\\LEVEL1\\SAMPLE_STONE.BMP"},
                  {texBrick, "GRAPH\\LEVELS\\LEVEL1\\SAMPLE_BRICK.BMP"},
                  {texWood, "GRAPH\\LEVELS\\LEVEL1\\SAMPLE_WOOD.BMP"},
                  {texGlass, "GRAPH\\LEVELS\\LEVEL1\\SAMPLE_GLASS.BMP"},
                  {texMissing, "GRAPH\\LEVELS\\LEVEL1\\NOT_INSTALLED.BMP"}};
    // Rooms 0, 1, 2 in a row along z (doorways in the walls z = 4 and z = 8), room 3 beside
    // room 0 (doorway in the wall x = 4). Each room lies in its own cell.
    L.GridX = 2, L.GridZ = 3;
    // Two cells along x times three along z. Rooms 0, 1 and 2 have x = 0 and so use cells 0, 2 and
    // 4; room 3 lies at x = 1, z = 0, which is cell 1.
    L.Cells.resize(6);
    boxRoom(L.Cells[0].Polys, 0, 4, 0, 4, 0, "+z+x", 0xFFFFE0C0);
    boxRoom(L.Cells[2].Polys, 0, 4, 4, 8, 1, "-z+z", 0xFFC0E0FF);
    boxRoom(L.Cells[4].Polys, 0, 4, 8, 12, 2, "-z", 0xFFE0FFC0);
    boxRoom(L.Cells[1].Polys, 4, 8, 0, 4, 3, "-x", 0xFFFFC0C0);
    // Glass panes of each blend band in rooms 1 and 2: subtractive, alpha, two additive.
    std::vector<TLevelPoly>& r1 = L.Cells[2].Polys;
    r1.push_back(LevelQuad({0.6f, -0.3f, 7}, {1.5f, -0.3f, 7}, {1.5f, -1.8f, 7}, {0.6f, -1.8f, 7},
                           texGlass, 1, -0.6f));
    r1.push_back(LevelQuad({2.5f, -0.3f, 7}, {3.4f, -0.3f, 7}, {3.4f, -1.8f, 7}, {2.5f, -1.8f, 7},
                           texGlass, 1, 0.5f));
    std::vector<TLevelPoly>& r2 = L.Cells[4].Polys;
    r2.push_back(LevelQuad({1, -0.3f, 11}, {1.9f, -0.3f, 11}, {1.9f, -1.8f, 11}, {1, -1.8f, 11},
                           texGlass, 2, 1.6f));
    r2.push_back(
        LevelTriangle({2.1f, -0.3f, 11}, {3, -0.3f, 11}, {2.55f, -1.8f, 11}, texGlass, 2, 2.4f));
    // A face of a texture the install lacks, and one of a room the level does not have.
    r2.push_back(LevelQuad({3.9f, -2.5f, 9}, {3.9f, -2.5f, 11}, {3.9f, -2.9f, 11}, {3.9f, -2.9f, 9},
                           texMissing, 2));
    r2.push_back(LevelTriangle({1, -1, 9}, {2, -1, 9}, {1.5f, -2, 9}, texStone, -1));
    L.RoomCount = 3;
    // Each portal fills exactly the doorway that boxRoom leaves in the shared wall: 1.5 to 2.5
    // along it and from the floor up to y = -2.
    L.Portals = {LevelPortal({1.5f, 0, 4}, {2.5f, 0, 4}, {2.5f, -2, 4}, {1.5f, -2, 4}, 0, 1),
                 LevelPortal({1.5f, 0, 8}, {2.5f, 0, 8}, {2.5f, -2, 8}, {1.5f, -2, 8}, 1, 2),
                 LevelPortal({4, 0, 1.5f}, {4, 0, 2.5f}, {4, -2, 2.5f}, {4, -2, 1.5f}, 0, 3)};
    // Each portal number appears in the lists of both rooms it joins: portal 0 in rooms 0 and 1,
    // portal 1 in rooms 1 and 2, portal 2 in rooms 0 and 3. A change to L.Portals must be repeated
    // here.
    L.Rooms = {{{0, 2}, 2}, {{0, 1}, 1}, {{1}, 0}, {{2}, 1}};
    L.AnchorLinks = {{1}, {0}};
    L.Cells[0].Anchors = {0, 1};
    // The lantern hangs in the first room, the crate stands in the second.
    TLevelObject lantern;
    lantern.Name = "C:\\ARX\\GRAPH\\OBJ3D\\INTERACTIVE\\ITEMS\\SAMPLE_LANTERN\\SAMPLE_LANTERN.TEO";
    lantern.Position[0] = 2 * 128, lantern.Position[1] = -1.5f * 128, lantern.Position[2] = 2 * 128;
    lantern.Identifier = 3;
    TLevelObject crate;
    crate.Name = "C:\\ARX\\GRAPH\\OBJ3D\\INTERACTIVE\\ITEMS\\SAMPLE_CRATE\\SAMPLE_CRATE.TEO";
    crate.Position[0] = 3 * 128, crate.Position[1] = -0.5f * 128, crate.Position[2] = 5.3f * 128;
    crate.Angles[1] = 270 - 30; // turned 30 degrees
    // Identifier 1 corresponds to the folder SAMPLE_CRATE_0001, where SampleLevel puts the crate's
    // own script.
    crate.Identifier = 1;
    L.Objects = {lantern, crate};
    return L;
}

std::vector<TLevelFile> SampleLevel() {
    const TLevelFixture L = SampleLevelFixture();
    std::vector<TLevelFile> files = {
        {"GRAPH\\LEVELS\\LEVEL1\\level1.dlf", BuildDlf(L)},
        {"GRAPH\\LEVELS\\LEVEL1\\level1.llf", BuildLlf(L)},
        {"GAME\\GRAPH\\LEVELS\\LEVEL1\\fast.fts", BuildFts(L)},
        // The crate's own instance script, and the lantern's class script.
        {"GRAPH\\OBJ3D\\INTERACTIVE\\ITEMS\\SAMPLE_CRATE\\SAMPLE_CRATE_0001\\sample_crate.asl",
         "ON INIT {\r\n  ACCEPT\r\n}\r\n"},
        {"GRAPH\\OBJ3D\\INTERACTIVE\\ITEMS\\SAMPLE_LANTERN\\sample_lantern.asl",
         "ON INIT {\r\n  ACCEPT\r\n}\r\n"},
    };
    auto tex = [&files](const char* name, uint32_t a, uint32_t b, int period) {
        files.push_back({std::string("GRAPH\\LEVELS\\LEVEL1\\") + name,
                         BuildBmp24(32, 32, [a, b, period](int x, int y) {
                             return ((x / period + y / period) % 2) ? a : b;
                         })});
    };
    // The fixture names these files in capitals, so they match only when case is ignored. No
    // picture is made for NOT_INSTALLED.BMP, which leaves that texture without a file.
    tex("sample_stone.bmp", 0x8C8C84u, 0x6E6E68u, 8);
    tex("sample_brick.bmp", 0xA0482Cu, 0x7A3420u, 4);
    tex("sample_wood.bmp", 0x8A6034u, 0x6C4826u, 16);
    tex("sample_glass.bmp", 0x60A0E0u, 0x3070C0u, 2);
    return files;
}

// ---- a generated level ----

TLevelFixture GeneratedLevel(int Rooms, int FacesPerRoom, int Portals, int Textures) {
    TLevelFixture L;
    // A nearly square grid, with enough rows for the remainder: 10 rooms give 3 columns and 4
    // rows, and the last two of the 12 cells stay empty. Rooms and Textures must be at least 1.
    const int columns = std::max(1, int(std::lround(std::sqrt(double(Rooms)))));
    const int rows = (Rooms + columns - 1) / columns;
    L.GridX = columns, L.GridZ = rows;
    L.Cells.resize(size_t(columns) * size_t(rows));
    for (int t = 0; t < Textures; ++t)
        L.Textures.push_back({t, "GRAPH\\BENCH\\TEX" + std::to_string(t) + ".bmp"});
    L.RoomCount = Rooms - 1;
    const float size = 4, top = -3;
    // Each room: a floor and a ceiling of n x n quads, four walls of the rest.
    int n = 1;
    while (2 * (n + 1) * (n + 1) <= FacesPerRoom / 2) ++n;
    for (int room = 0; room < Rooms; ++room) {
        const int cx = room % columns, cz = room / columns;
        const float x0 = float(cx) * size, z0 = float(cz) * size;
        std::vector<TLevelPoly>& polys = L.Cells[size_t(room)].Polys;
        int face = 0;
        // Reads face at the moment of the call, so the counter may only move on after the polygon
        // is pushed, as the loop headers below do.
        auto texture = [&] { return (room * 7 + face) % Textures; };
        auto color = [&](int k) {
            return 0xFF000000u | uint32_t((room * 37 + k * 11) & 255) << 16 |
                   uint32_t((k * 53) & 255) << 8 | 0x80u;
        };
        // Floor and ceiling together get at most half of the faces: for 100 faces n is 5, since 2
        // * 25 fits into 50 and 2 * 36 does not. The limit is tested in every loop because n is at
        // least 1, so a room of one face gets only a floor.
        for (int layer = 0; layer < 2 && face < FacesPerRoom; ++layer) {
            const float y = layer ? top : 0;
            for (int i = 0; i < n && face < FacesPerRoom; ++i)
                for (int j = 0; j < n && face < FacesPerRoom; ++j, ++face) {
                    const float a = x0 + size * float(i) / float(n),
                                b = x0 + size * float(i + 1) / float(n);
                    const float c = z0 + size * float(j) / float(n),
                                d = z0 + size * float(j + 1) / float(n);
                    polys.push_back(LevelQuad({a, y, c}, {b, y, c}, {b, y, d}, {a, y, d}, texture(),
                                              int16_t(room), face % 40 == 39 ? 0.5f : 0,
                                              color(face)));
                }
        }
        // Walls: strips along the four sides, split as far as the faces go.
        const int left = FacesPerRoom - face;
        // Rounded up, so the walls can use all that is left: 50 remaining faces make 13 per wall,
        // and the last wall stops after 11.
        const int perWall = std::max(1, (left + 3) / 4);
        for (int w = 0; w < 4 && face < FacesPerRoom; ++w)
            for (int k = 0; k < perWall && face < FacesPerRoom; ++k, ++face) {
                const float t0 = size * float(k) / float(perWall),
                            t1 = size * float(k + 1) / float(perWall);
                float ax, az, bx, bz;
                // Walls 0 and 1 run along x at the near and far z, walls 2 and 3 along z at the
                // two x sides. No gap is left for the doorways added later.
                switch (w) {
                case 0:
                    ax = x0 + t0, az = z0, bx = x0 + t1, bz = z0;
                    break;
                case 1:
                    ax = x0 + t0, az = z0 + size, bx = x0 + t1, bz = z0 + size;
                    break;
                case 2:
                    ax = x0, az = z0 + t0, bx = x0, bz = z0 + t1;
                    break;
                default:
                    ax = x0 + size, az = z0 + t0, bx = x0 + size, bz = z0 + t1;
                    break;
                }
                // Every fifth strip is a single triangle, which mixes records with three and four
                // colours.
                if (k % 5 == 4)
                    polys.push_back(LevelTriangle({ax, 0, az}, {bx, 0, bz}, {bx, top, bz},
                                                  texture(), int16_t(room), 0, color(face)));
                else
                    polys.push_back(LevelQuad({ax, 0, az}, {bx, 0, bz}, {bx, top, bz},
                                              {ax, top, az}, texture(), int16_t(room), 0,
                                              color(face)));
            }
    }
    // Doorways to the neighbours (+x, then +z), then second doorways until the count.
    L.Rooms.resize(size_t(Rooms));
    auto add = [&](int a, int b, bool alongX, float offset) {
        const int cx = a % columns, cz = a / columns;
        TLevelPortal p;
        if (alongX) {
            const float x = float(cx + 1) * size, z = float(cz) * size + offset;
            p = LevelPortal({x, 0, z}, {x, 0, z + 1}, {x, -2, z + 1}, {x, -2, z}, a, b);
        } else {
            const float z = float(cz + 1) * size, x = float(cx) * size + offset;
            p = LevelPortal({x, 0, z}, {x + 1, 0, z}, {x + 1, -2, z}, {x, -2, z}, a, b);
        }
        // The portal's number is the size of the list before it is added, so both rooms must be
        // updated before the push below.
        L.Rooms[size_t(a)].Portals.push_back(int32_t(L.Portals.size()));
        L.Rooms[size_t(b)].Portals.push_back(int32_t(L.Portals.size()));
        L.Portals.push_back(p);
    };
    // Passes 0 and 2 go to the +x neighbour, passes 1 and 3 to the +z neighbour. Four passes give
    // at most two portals per pair of neighbours, so a small level may end with fewer than asked
    // for: 9 rooms have 12 pairs and stop at 24.
    for (int pass = 0; pass < 4 && int(L.Portals.size()) < Portals; ++pass)
        for (int a = 0; a < Rooms && int(L.Portals.size()) < Portals; ++a) {
            const int cx = a % columns, cz = a / columns;
            // Doorways zigzag from room to room, so no line of sight runs far.
            const float offset =
                pass % 2 ? 0.4f + 0.2f * float((cx + cz) % 2) : 2.6f - 2.0f * float((cx + cz) % 2);
            const bool alongX = pass < 2 ? pass == 0 : pass == 2;
            // The last row may be only partly filled, so being left of the last column is not
            // enough; the neighbour must also exist as a room.
            if (alongX && cx + 1 < columns && a + 1 < Rooms)
                add(a, a + 1, true, offset);
            else if (!alongX && a + columns < Rooms)
                add(a, a + columns, false, offset);
        }
    return L;
}

TLevelFixture EmptyRoomsLevel(int32_t Rooms) {
    TLevelFixture L;
    // No cells at all, only room records; L.Rooms stays empty, so BuildFtsBody writes a default
    // one for each room.
    L.GridX = L.GridZ = 0;
    L.RoomCount = Rooms - 1;
    L.RoomDistances = false;
    return L;
}

// L.Cells stays empty, so each cell of the grid is written as just its two counts of zero, 8
// bytes. The body therefore grows with SizeX * SizeZ while the fixture itself stays small.
TLevelFixture EmptyGridLevel(int32_t SizeX, int32_t SizeZ) {
    TLevelFixture L;
    L.GridX = SizeX;
    L.GridZ = SizeZ;
    L.RoomDistances = false;
    return L;
}

TLevelFixture ScriptedObjectsLevel(int32_t Objects, int32_t Rooms) {
    TLevelFixture L;
    L.GridX = L.GridZ = 0;
    L.RoomCount = Rooms - 1;
    L.RoomDistances = false;
    L.Objects.resize(size_t(Objects));
    for (int32_t i = 0; i < Objects; ++i) {
        TLevelObject& o = L.Objects[size_t(i)];
        o.Name = "C:\\ARX\\GRAPH\\OBJ3D\\INTERACTIVE\\ITEMS\\MARKER\\MARKER.TEO";
        // Off the origin, where the empty rooms' boxes lie.
        o.Position[0] = float(1 + i % 1000) * 64;
        o.Position[2] = float(1 + i / 1000) * 64;
        o.Identifier = i;
    }
    return L;
}

TLevelFixture FacedRoomsLevel(int32_t Objects, int32_t Rooms) {
    TLevelFixture L;
    L.RoomCount = Rooms - 1;
    L.RoomDistances = false;
    L.Textures = {{1, "GRAPH\\BENCH\\TEX0.bmp"}};
    L.Cells.resize(1);
    L.Cells[0].Polys.reserve(size_t(Rooms));
    // One floor triangle per room, the rooms in rows of 256, two units apart.
    for (int32_t r = 0; r < Rooms; ++r) {
        const float x = float(r % 256) * 2, z = float(r / 256) * 2;
        // The cast to int16_t keeps the low 16 bits and the file stores those same bits, so a room
        // number such as 40000 still reads back as 40000 when taken as unsigned.
        L.Cells[0].Polys.push_back(
            LevelTriangle({x, 0, z}, {x + 1, 0, z}, {x, 0, z + 1}, 1, int16_t(r)));
    }
    L.Objects.resize(size_t(Objects));
    for (int32_t i = 0; i < Objects; ++i) {
        TLevelObject& o = L.Objects[size_t(i)];
        o.Name = "GRAPH\\OBJ3D\\MARKER.TEO";
        // Far above the floors: no aim at one of them sees a room.
        o.Position[0] = float(i % 512) * 128;
        // y points down, so this is 1000 world units up.
        o.Position[1] = -1000 * 128;
        o.Position[2] = float(i / 512) * 128;
        o.Identifier = i;
    }
    return L;
}

TLevelFixture PortalsLevel(int32_t Portals) {
    TLevelFixture L;
    L.RoomCount = 1;
    L.RoomDistances = false;
    L.Textures = {{1, "GRAPH\\BENCH\\TEX0.bmp"}};
    L.Cells.resize(1);
    L.Cells[0].Polys = {
        LevelQuad({0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {0, 0, 4}, 1, 0),
        LevelQuad({4, 0, 0}, {8, 0, 0}, {8, 0, 4}, {4, 0, 4}, 1, 1),
    };
    // Copies of one and the same portal between the two rooms. L.Rooms is not filled, so the room
    // records do not list them although each portal names rooms 0 and 1.
    L.Portals.assign(size_t(Portals),
                     LevelPortal({4, 0, 1}, {4, 0, 2}, {4, -2, 2}, {4, -2, 1}, 0, 1));
    return L;
}

TLevelFixture SlabRoomsLevel(int32_t Objects, int32_t Rooms) {
    TLevelFixture L;
    L.RoomCount = Rooms - 1;
    L.RoomDistances = false;
    L.Textures = {{1, "GRAPH\\BENCH\\TEX0.bmp"}};
    L.Cells.resize(1);
    L.Cells[0].Polys.reserve(size_t(Rooms));
    for (int32_t r = 0; r < Rooms; ++r) {
        // Even rooms lie at x = -2 to -1 and odd ones at x = 1 to 2, with their centres 30 apart
        // in y. Each triangle reaches a million units up and down, so the extents of the rooms on
        // one side overlap almost entirely: with 100 rooms c only runs from -1500 to 1470.
        const float x = (r % 2) ? 1.0f : -2.0f, c = float(r - Rooms / 2) * 30;
        L.Cells[0].Polys.push_back(LevelTriangle({x, c - 1e6f, -1}, {x + 1, c + 1e6f, 1},
                                                 {x, c, 1}, 1, int16_t(r)));
    }
    L.Objects.resize(size_t(Objects));
    for (int32_t i = 0; i < Objects; ++i) {
        TLevelObject& o = L.Objects[size_t(i)];
        o.Name = "C:\\ARX\\GRAPH\\OBJ3D\\INTERACTIVE\\ITEMS\\MARKER\\MARKER.TEO";
        // Spreads the objects over less than one world unit of height, object 500 at 64 file units
        // or half a unit, starting again after 1000. With z = 0.9 they are inside the z extent of
        // -1 to 1 that the rooms share.
        o.Position[1] = float(i % 1000) * 0.128f;
        o.Position[2] = 0.9f * 128;
        o.Identifier = i;
    }
    return L;
}

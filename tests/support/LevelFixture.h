#pragma once
// Writes levels for tests and sample data: the DLF, LLF and FTS files of one level, each with
// its header as stored and its body imploded (the LLF imploded as a whole). Also the sample
// level of the sample game folder and a generated large level for the benchmarks.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct TLevelVertex {
    float X = 0, Y = 0, Z = 0; // file units (128 to a world unit)
    float U = 0, V = 0;
    uint32_t Color = 0xFFFFFFFF; // 0xAARRGGBB, written to the LLF
};

struct TLevelPoly {
    TLevelVertex Vertices[4]; // file order (a quad's loop is 0, 1, 3, 2)
    bool Quad = false;
    int32_t Texture = 0; // texture identifier
    float Transparency = 0;
    int16_t Room = 0;
};

struct TLevelCell {
    std::vector<TLevelPoly> Polys;
    std::vector<int32_t> Anchors;
};

struct TLevelTexture {
    int32_t Identifier = 0;
    std::string Path;
};

struct TLevelPortal {
    float Corners[4][3] = {}; // file units
    int32_t Room1 = 0, Room2 = 0;
};

struct TLevelRoom {
    std::vector<int32_t> Portals;
    int32_t PolyRefs = 0;
};

struct TLevelObject {
    std::string Name;       // the DLF's object file name
    float Position[3] = {}; // file units
    float Angles[3] = {};
    int32_t Identifier = 0;
};

// A light's place (file units) and colour (0 to 1), written at the start of its record.
struct TLevelLight {
    float Position[3] = {};
    float Color[3] = {1, 1, 1};
};

// A path's place and the places of its first pathways relative to it (file units).
struct TLevelPath {
    float Position[3] = {};
    std::vector<std::array<float, 3>> Points;
};

struct TLevelFixture {
    // DLF
    int32_t Scenes = 0, Fogs = 0, Nodes = 0;
    std::vector<TLevelObject> Objects;
    std::vector<int32_t> Paths; // pathway count of each path
    std::vector<TLevelPath> PathSpots; // the place and points of the first paths
    // LLF
    int32_t Lights = 0;
    std::vector<TLevelLight> LightSpots; // the place and colour of the first lights
    // -1: one colour per polygon vertex (from the vertices); else that many of them.
    int32_t ColorCount = -1;
    // FTS
    int32_t UniqueHeaders = 0;
    float ScenePosition[3] = {};
    float PlayerPosition[3] = {};
    int32_t GridX = 1, GridZ = 1;
    std::vector<TLevelCell> Cells; // z * GridX + x; missing cells are empty
    std::vector<TLevelTexture> Textures;
    std::vector<std::vector<int32_t>> AnchorLinks; // link indices of each anchor
    std::vector<TLevelPortal> Portals;
    int32_t RoomCount = 0;         // rooms 0 .. RoomCount
    std::vector<TLevelRoom> Rooms; // missing records are written empty
    bool RoomDistances = true;     // the (RoomCount + 1)^2 table of 28-byte records at the end
};

// The bodies as they are before imploding, and the whole files.
std::string BuildDlfBody(const TLevelFixture& L);
std::string BuildLlfBody(const TLevelFixture& L);
std::string BuildFtsBody(const TLevelFixture& L);
std::string BuildDlf(const TLevelFixture& L);
std::string BuildLlf(const TLevelFixture& L);
std::string BuildFts(const TLevelFixture& L);
// Header sizes and fields the tests patch.
inline constexpr size_t DlfHeaderSize = 8520, FtsHeaderSize = 280, LlfHeaderSize = 7464;
inline constexpr size_t DlfObjectCountAt = 308, FtsUniqueCountAt = 256, FtsExplodedAt = 264;

// A quad in world units (corners in loop order), with its colour and room.
TLevelPoly LevelQuad(const float (&A)[3], const float (&B)[3], const float (&C)[3],
                     const float (&D)[3], int32_t Texture, int16_t Room, float Transparency = 0,
                     uint32_t Color = 0xFFFFFFFF);
TLevelPoly LevelTriangle(const float (&A)[3], const float (&B)[3], const float (&C)[3],
                         int32_t Texture, int16_t Room, float Transparency = 0,
                         uint32_t Color = 0xFFFFFFFF);
// A portal in world units.
TLevelPortal LevelPortal(const float (&A)[3], const float (&B)[3], const float (&C)[3],
                         const float (&D)[3], int32_t Room1, int32_t Room2);

// One file of the sample level: its entry path and bytes.
struct TLevelFile {
    std::string Path;
    std::string Bytes;
};
// The sample level "level1": three rooms in a row along z joined by doorways and a side
// room off the first, textured quads and triangles, glass of every blend band, vertex
// colours, a light, a path, and two level objects (a lantern and a crate of the sample
// models) with their scripts; with its textures (one is missing).
std::vector<TLevelFile> SampleLevel();
TLevelFixture SampleLevelFixture();

// A generated level: Rooms rooms in a grid, each a box of FacesPerRoom faces, joined to
// their neighbours by doorway portals, over Textures texture records of which only Present
// exist (their names: "GRAPH\\BENCH\\TEXn.bmp").
TLevelFixture GeneratedLevel(int Rooms, int FacesPerRoom, int Portals, int Textures);

// Hostile shapes whose counts the bytes behind them just fill: Rooms rooms of empty room
// records and nothing else, and a grid of SizeX by SizeZ empty cells (8 bytes each).
TLevelFixture EmptyRoomsLevel(int32_t Rooms);
TLevelFixture EmptyGridLevel(int32_t SizeX, int32_t SizeZ);

// More hostile shapes. Objects level objects of one class, whose script is
// ScriptedObjectScript (the tree holds it at ScriptedObjectScriptPath), scattered off the
// origin, beside Rooms empty rooms.
TLevelFixture ScriptedObjectsLevel(int32_t Objects, int32_t Rooms);
inline constexpr const char* ScriptedObjectScriptPath =
    "GRAPH/OBJ3D/INTERACTIVE/ITEMS/MARKER/MARKER.asl";
inline constexpr const char* ScriptedObjectScript = "ON INIT {\r\n  ACCEPT\r\n}\r\n";
// Rooms rooms of one floor triangle each, and Objects objects (without scripts) far from
// every one of them.
TLevelFixture FacedRoomsLevel(int32_t Objects, int32_t Rooms);
// Two rooms of one floor quad each, joined by Portals portals in one doorway.
TLevelFixture PortalsLevel(int32_t Portals);
// Rooms rooms of one face each whose boxes are slabs crossing y = 0 and z = 0, left and right
// of x = 0 by turns, their middles spread along y; and Objects scripted objects (as in
// ScriptedObjectsLevel) on the line x = 0 between them, in no room.
TLevelFixture SlabRoomsLevel(int32_t Objects, int32_t Rooms);

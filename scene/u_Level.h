#pragma once
// Levels: the records of the DLF, LLF and FTS files, the rooms and portals built from them,
// the level object with its objects, portal visibility and the level loader.
//
// No Qt and no OpenGL here: reading, compiling rooms and visibility work without a display.
// Drawing (the Draw* members) lives in u_LevelDrawGL.cpp, which the scene library adds.
#include "archive/u_Stream.h"
#include "archive/u_UtilMath.h"
#include "scene/u_FTL.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

class TArxTree;
struct TTreeNode;
class TArx_Level;

// ---- file records, byte for byte ----
#pragma pack(push, 1)
// A record whose bytes are kept as read; I32At reads a little-endian field of it.
template <size_t N> struct TOpaqueRecord {
    uint8_t Bytes[N];
    int32_t I32At(size_t Offset) const {
        int32_t v;
        std::memcpy(&v, Bytes + Offset, 4);
        return v;
    }
    int16_t I16At(size_t Offset) const {
        int16_t v;
        std::memcpy(&v, Bytes + Offset, 2);
        return v;
    }
    float F32At(size_t Offset) const {
        float v;
        std::memcpy(&v, Bytes + Offset, 4);
        return v;
    }
    TVector3 VecAt(size_t Offset) const {
        return {F32At(Offset), F32At(Offset + 4), F32At(Offset + 8)};
    }
};

struct TArx_DLF_Header : TOpaqueRecord<8520> {
    int32_t SceneCount() const { return I32At(304); }
    int32_t ObjectCount() const { return I32At(308); }
    int32_t NodeCount() const { return I32At(312); }
    int32_t FogCount() const { return I32At(1356); }
    int32_t PathCount() const { return I32At(1372); }
};
struct TArx_DLF_Scene : TOpaqueRecord<640> {};
struct TArx_DLF_Fog : TOpaqueRecord<592> {};
struct TArx_DLF_Node : TOpaqueRecord<204> {};
// A point of a path, relative to its path's position (file units).
struct TArx_Pathway : TOpaqueRecord<68> {
    TVector3 Offset() const { return VecAt(0); }
};
struct TArx_Path_Record : TOpaqueRecord<608> {
    TVector3 Position() const { return VecAt(80); } // file units
    int32_t PathwayCount() const { return I32At(92); }
};

struct TArx_DLF_Object {
    char Name[512];
    TVector3 Position; // file units; world units once loaded
    TVector3 Angles;   // degrees
    int32_t Identifier;
    uint8_t FReserved540[124];
};

struct TArx_LLF_Header : TOpaqueRecord<7464> {
    int32_t LightCount() const { return I32At(280); }
};
struct TArx_Light : TOpaqueRecord<296> {
    TVector3 Position() const { return VecAt(0); } // file units
    TVector3 Color() const { return VecAt(12); }   // red, green, blue from 0 to 1
};
struct TArx_Lighting_Header : TOpaqueRecord<16> {
    int32_t ColorCount() const { return I32At(0); }
};

struct TArx_FTS_Header : TOpaqueRecord<280> {
    int32_t UniqueHeaderCount() const { return I32At(256); }
    int32_t ExplodedSize() const { return I32At(264); }
};

struct TArx_Scene_Header {
    int32_t FReserved0;
    int32_t GridSizeX;
    int32_t GridSizeZ;
    int32_t TextureCount;
    int32_t FReserved16;
    int32_t AnchorCount;
    TVector3 PlayerPosition;
    TVector3 ScenePosition;
    int32_t PortalCount;
    int32_t RoomCount; // rooms 0 .. RoomCount
};

struct TArx_Texture {
    int32_t Identifier;
    uint32_t GLTexture; // the file's slot, overwritten with the OpenGL texture
    char Path[256];
};

struct TArx_Poly_Vertex {
    float Y, X, Z, U, V;
};

struct TArx_Poly {
    TArx_Poly_Vertex Vertices[4];
    int32_t TextureId;
    uint8_t FReserved84[72];
    float Transparency;
    uint8_t FReserved160[4];
    int32_t TypeFlags; // 0x40: quad
    int16_t Room;
    uint8_t FReserved170[2];
};

struct TArx_Scene_Info_Record {
    int32_t PolyCount;
    int32_t AnchorCount;
};

struct TArx_Anchor_Record : TOpaqueRecord<24> {
    int16_t LinkCount() const { return I16At(20); }
};

struct TArx_Portal_Vertex {
    TVector3 Position;
    uint8_t FReserved[20];
};

struct TArx_Portal {
    uint8_t FReserved0[52];
    TArx_Portal_Vertex Vertices[4];
    uint8_t FReserved180[204];
    int32_t Room1;
    int32_t Room2;
    uint8_t FReserved392[4];
};

struct TArx_Room_Record {
    int32_t PortalCount;
    int32_t PolyCount;
    uint8_t FReserved8[24];
};

struct TArx_Poly_Ref : TOpaqueRecord<8> {};
#pragma pack(pop)

static_assert(sizeof(TArx_DLF_Header) == 8520 && sizeof(TArx_DLF_Scene) == 640 &&
              sizeof(TArx_DLF_Fog) == 592 && sizeof(TArx_DLF_Node) == 204 &&
              sizeof(TArx_Path_Record) == 608 && sizeof(TArx_Pathway) == 68);
static_assert(sizeof(TArx_DLF_Object) == 664 && offsetof(TArx_DLF_Object, Position) == 512 &&
              offsetof(TArx_DLF_Object, Angles) == 524 &&
              offsetof(TArx_DLF_Object, Identifier) == 536);
static_assert(sizeof(TArx_LLF_Header) == 7464 && sizeof(TArx_Light) == 296 &&
              sizeof(TArx_Lighting_Header) == 16);
static_assert(sizeof(TArx_FTS_Header) == 280 && sizeof(TArx_Scene_Header) == 56 &&
              offsetof(TArx_Scene_Header, PlayerPosition) == 24 &&
              offsetof(TArx_Scene_Header, ScenePosition) == 36 &&
              offsetof(TArx_Scene_Header, PortalCount) == 48);
static_assert(sizeof(TArx_Texture) == 264 && offsetof(TArx_Texture, Path) == 8);
static_assert(sizeof(TArx_Poly) == 172 && offsetof(TArx_Poly, TextureId) == 80 &&
              offsetof(TArx_Poly, Transparency) == 156 && offsetof(TArx_Poly, TypeFlags) == 164 &&
              offsetof(TArx_Poly, Room) == 168);
static_assert(sizeof(TArx_Anchor_Record) == 24 && sizeof(TArx_Poly_Ref) == 8);
static_assert(sizeof(TArx_Portal) == 396 && offsetof(TArx_Portal, Vertices) == 52 &&
              offsetof(TArx_Portal, Room1) == 384 && offsetof(TArx_Portal, Room2) == 388);
static_assert(sizeof(TArx_Room_Record) == 32);

// An array that its reader fills whole: sized without zeroing first.
template <class T> using TFilledArray = std::vector<T, TDefaultInitAllocator<T>>;

// Empties a container and gives its memory back (assigning {} to a vector keeps it).
template <class T> void ReleaseAll(T& Container) {
    Container = T();
}

// Records with the lists that follow them in the file.
struct TArx_Path : TArx_Path_Record {
    std::vector<TArx_Pathway> Pathways;
};
// A cell and a room record stay where the FTS body holds them (TArx_Level::FFtsBody), each
// followed there by its lists; every record before them is a multiple of 4 bytes long, so
// they are aligned as read. Each costs one pointer, whatever its counts claim.
static_assert(alignof(TArx_Poly) <= 4 && sizeof(TArx_Scene_Header) % 4 == 0 &&
              sizeof(TArx_Texture) % 4 == 0 && sizeof(TArx_Scene_Info_Record) % 4 == 0 &&
              sizeof(TArx_Poly) % 4 == 0 && sizeof(TArx_Room_Record) % 4 == 0);
struct TArx_Scene_Info {
    const TArx_Scene_Info_Record* Record = nullptr;
    int32_t PolyCount() const { return Record ? Record->PolyCount : 0; }
    int32_t AnchorCount() const { return Record ? Record->AnchorCount : 0; }
    // The counts are those the reader checked against the body.
    std::span<const TArx_Poly> Polys() const {
        if (!Record) return {};
        return {reinterpret_cast<const TArx_Poly*>(Record + 1), size_t(PolyCount())};
    }
    std::span<const int32_t> Anchors() const {
        if (!Record) return {};
        return {reinterpret_cast<const int32_t*>(Polys().data() + Polys().size()),
                size_t(AnchorCount())};
    }
};
// The cell grid, indexed [x][z] (one block, z running fastest).
class TArx_Cells {
public:
    void Assign(size_t SizeX, size_t SizeZ) {
        FCells.assign(SizeX * SizeZ, TArx_Scene_Info{});
        FSizeX = SizeX;
        FSizeZ = SizeZ;
    }
    std::span<TArx_Scene_Info> operator[](size_t X) { return {FCells.data() + X * FSizeZ, FSizeZ}; }
    std::span<const TArx_Scene_Info> operator[](size_t X) const {
        return {FCells.data() + X * FSizeZ, FSizeZ};
    }
    size_t size() const { return FSizeX; } // columns
    size_t Depth() const { return FSizeZ; }
    bool empty() const { return FCells.empty(); }
    void clear() { *this = {}; }

private:
    std::vector<TArx_Scene_Info> FCells;
    size_t FSizeX = 0, FSizeZ = 0;
};
struct TArx_Anchor_Data : TArx_Anchor_Record {
    std::vector<int32_t> Links;
};
struct TArx_Room {
    const TArx_Room_Record* Record = nullptr;
    int32_t PortalCount() const { return Record->PortalCount; }
    int32_t PolyCount() const { return Record->PolyCount; }
    std::span<const int32_t> PortalIndices() const {
        return {reinterpret_cast<const int32_t*>(Record + 1), size_t(PortalCount())};
    }
    std::span<const TArx_Poly_Ref> PolyRefs() const {
        return {reinterpret_cast<const TArx_Poly_Ref*>(PortalIndices().data() + PortalCount()),
                size_t(PolyCount())};
    }
};

// ---- rooms and portals ----
#pragma pack(push, 1)
struct TColoredVertex { // GL_T2F_C3F_V3F
    float U, V, R, G, B, X, Y, Z;
};
#pragma pack(pop)
static_assert(sizeof(TColoredVertex) == 32);

// One level polygon on its way from the loader to its room's compile.
struct TFaceRoom {
    uint32_t FTexture = 0; // OpenGL texture, 0 = none
    bool FQuad = false;
    float FTransparency = 0;
    TColoredVertex FVertices[4]{}; // in drawing order (a quad's four form a loop)
    TVector3 FCenter{};
};

// A room's compiled vertex data and its index batches.
struct TVA {
    TFilledArray<TColoredVertex> FColoredVertices;
    TFilledArray<TBatchVertex> FVertices;
    std::vector<std::unique_ptr<TFaceArray>> FOpaqueBatches;      // kinds 1 and 3
    std::vector<std::unique_ptr<TFaceArray>> FTransparentBatches; // kinds 2 and 4
    // More than 65,536 vertices: the batches hold FIndices32 instead of FIndices.
    bool FWideIndices = false;
};

class TArxPortal;

// Integer keys to values, the first value given for a key kept: an open table with room
// for Capacity keys, looked up in a step or two.
template <class K, class V> class TFirstOfMap {
public:
    explicit TFirstOfMap(size_t Capacity) {
        size_t size = 16;
        while (size < Capacity * 2) size *= 2;
        FSlots.resize(size);
        FMask = size - 1;
    }
    void Insert(K Key, V Value) {
        for (size_t i = slotOf(Key);; i = (i + 1) & FMask) {
            TSlot& s = FSlots[i];
            if (!s.Used) {
                s = {Key, Value, true};
                if (++FCount * 2 > FSlots.size()) grow();
                return;
            }
            if (s.Key == Key) return;
        }
    }
    V Find(K Key, V Missing) const {
        for (size_t i = slotOf(Key); FSlots[i].Used; i = (i + 1) & FMask)
            if (FSlots[i].Key == Key) return FSlots[i].Value;
        return Missing;
    }

private:
    struct TSlot {
        K Key{};
        V Value{};
        bool Used = false;
    };
    size_t slotOf(K Key) const {
        return size_t((uint64_t(uint32_t(Key)) * 0x9E3779B97F4A7C15ull) >> 32) & FMask;
    }
    void grow() {
        std::vector<TSlot> old(FSlots.size() * 2);
        old.swap(FSlots);
        FMask = FSlots.size() - 1;
        FCount = 0;
        for (const TSlot& s : old)
            if (s.Used) Insert(s.Key, s.Value);
    }
    std::vector<TSlot> FSlots;
    size_t FMask = 0;
    size_t FCount = 0;
};

// For each OpenGL texture of a level's texture records, the first record that has it.
class TFirstTextureRecords {
public:
    explicit TFirstTextureRecords(const std::vector<TArx_Texture>& Records);
    static constexpr uint32_t None = 0xFFFFFFFF;
    // The record index, or None when no record has the texture.
    uint32_t Of(uint32_t GLTexture) const { return FByTexture.Find(GLTexture, None); }

private:
    TFirstOfMap<uint32_t, uint32_t> FByTexture;
};

class TArxRoom {
public:
    TArxRoom();
    // Builds FVA, the box and FHasFaces from FFaces, then frees the faces. Each face goes
    // into the batches of the first texture record of the level with its texture; a face
    // that matches none is counted in the box but never drawn.
    void Compile();
    // The same with the first records of the level's textures worked out already.
    void Compile(const TFirstTextureRecords& First);
    // Drawing (u_LevelDrawGL.cpp).
    void DrawOpaque();
    void DrawOpaqueLit();
    void DrawTransparent();

    TArx_Level* FLevel = nullptr;
    std::vector<TFaceRoom> FFaces;
    std::vector<TScriptObjBase*> FObjects; // level objects standing in the room (not owned)
    std::unique_ptr<TVA> FVA;
    TVector3 FMin{}, FMax{};
    bool FHasFaces = false;
    bool FToVisit = false;
    std::vector<TArxPortal*> FPortals; // not owned
};

class TArxPortal {
public:
    TArxPortal();
    // Cuts and sorts the corners, then the plane, normal, box and centre.
    void ComputePlane();

    std::vector<TArxRoom*> FRooms; // one or two, not owned
    bool FUntested = false;
    TVector3 FCorners[4]{};
    float FPlane[4]{}; // a, b, c, d of a*x + b*y + c*z + d = 0
    TVector3 FNormal{};
    TVector3 FMin{}, FMax{};
    TVector3 FCenter{};
    bool FVisible = false;
};

// The transparency whose blend state the room drawing last set (reset every frame).
inline constexpr float NoTransparency = 123456.0f;
extern float LastTransparency;

// Trunc(Lo * 100) <= Trunc(V * 100) <= Trunc(Hi * 100), products in extended precision.
bool InRangeRounded(float V, float Lo, float Hi);
bool InBoxRounded(const TVector3& P, const TVector3& Min, const TVector3& Max);

// A room where the visibility pass starts when the near plane's centre is P: one with faces
// whose box holds P (to the hundredth).
bool StartsVisibility(const TArxRoom& Room, const TVector3& P);

// For each of Points, the number of the first room, in room order, whose box holds it (-1
// for none): ExactBox with the loader's test (min <= coordinate <= max on each axis, over
// every room, a room without faces keeping its zero box), RoundedBox with
// StartsVisibility's (rooms with faces, to the hundredth). The cost grows with the rooms plus
// the points, not their product, however the boxes lie.
enum class TRoomRule { ExactBox, RoundedBox };
std::vector<int32_t> FirstRoomsHolding(const std::vector<std::unique_ptr<TArxRoom>>& Rooms,
                                       std::span<const TVector3> Points, TRoomRule Rule);

// The steps of the visibility pass. ClipRaysToPortal cuts the six rays W + t R with the
// portal's plane: H receives the hits (flag 1 in F) ahead of the misses, cut and sorted, and
// the result is the number of hits. PointsTouchPortal: a hit lies in the portal's box, or a
// corner of the portal in the box of the hits. TestPortal: the portal is visible through the
// window; H and R2 then hold the narrowed window.
int ClipRaysToPortal(const TArxPortal& P, const TVector3* W, const TVector3* R, TVector3* H,
                     uint8_t* F, bool Debug = false);
bool PointsTouchPortal(int N, const TVector3* H, const TArxPortal& P);
bool TestPortal(TArxPortal& P, const TVector3* W, const TVector3* R, const TVector3& Eye,
                TVector3* H, TVector3* R2, bool Debug = false);
// Where the visibility pass draws its debug marks (the drawing sets them).
extern void (*DebugPointHook)(const TVector3& P, float R, float G, float B);
extern void (*DebugLineHook)(const TVector3& P1, const TVector3& P2, float R, float G, float B);

// ---- level objects ----
// Makes the script objects of a level's objects: the script side (the script engine) plugs
// in here, so that the level needs nothing of it.
class TLevelObjectMaker {
public:
    virtual ~TLevelObjectMaker() = default;
    // A load begins: the caches of one load are made.
    virtual void BeginLoad() {}
    // The object of DLF record Index, whose script is Node: a script object with its level
    // fields set and its script loaded. The loader places it afterwards.
    virtual std::unique_ptr<TScriptObjBase> MakeObject(TArx_Level& Level, int32_t Index,
                                                       const std::string& InstanceName,
                                                       TTreeNode* Node, TArxTree& Tree) = 0;
    // Whether the object has had its first run, and that run.
    virtual bool Initialised(TScriptObjBase& Object) = 0;
    virtual void InitObject(TScriptObjBase& Object) = 0;
    // The load ends (also on an error): the caches are freed.
    virtual void EndLoad() {}
};

// ---- the level ----
class TArx_Level {
public:
    TArx_Level();
    ~TArx_Level();
    TArx_Level(const TArx_Level&) = delete;
    TArx_Level& operator=(const TArx_Level&) = delete;

    // Releases everything a load built; detaches every attachment before any object goes.
    void Clear();
    // Fills FVisibleRooms and FVisibleObjects from the camera's near plane (u_LevelVisibility).
    void ComputeVisibility();
    // Draws one frame; returns the number of visible rooms (u_LevelDrawGL.cpp).
    int32_t Draw(int32_t Frame);
    // Every level object under its GL selection name (its index in FObjects).
    void DrawForPick();
    // The index in FObjects of the nearest object under the panel pixel (X, Y) (Y counted
    // from the top, in the viewport's pixels), seen through the camera; -1 for none. Needs
    // the panel's context current with its viewport (u_LevelDrawGL.cpp).
    int32_t Pick(int X, int Y);
    // A light's place and a path's points in world units (file units scaled, plus the scene
    // position, as the objects are placed).
    TVector3 LightPosition(const TArx_Light& Light) const;
    std::vector<TVector3> PathPoints(const TArx_Path& Path) const;
    // With FShowLights, a point in its colour for every light; with FShowPaths, a line strip
    // through every path's points (u_LevelDrawGL.cpp).
    void DrawLightsAndPaths();
    // Adds the hosts and guests of visible objects, then orders them for drawing.
    void SortVisibleObjects();
    // The first object whose instance name equals Name (any case), or none.
    TScriptObjBase* FindObject(const std::string& Name) const;
    int32_t RoomCount() const { return int32_t(FRooms.size()); }

    std::vector<TArxRoom*> FVisibleRooms;
    std::vector<TScriptObjBase*> FVisibleObjects;
    TArx_DLF_Header FDlfHeader{};
    std::vector<TArx_DLF_Scene> FDlfScenes;
    std::vector<TArx_DLF_Object> FDlfObjects;
    std::vector<TArx_DLF_Fog> FDlfFogs;
    std::vector<TArx_DLF_Node> FDlfNodes;
    std::vector<TArx_Path> FDlfPaths;
    TArx_LLF_Header FLlfHeader{};
    TArx_Lighting_Header FLightingHeader{};
    std::vector<TArx_Light> FLights;
    TFilledArray<uint32_t> FVertexColors;
    TArx_FTS_Header FFtsHeader{};
    TArx_Scene_Header FSceneHeader{};
    std::vector<TArx_Texture> FTextures;
    TArx_Cells FCells;    // [x][z]
    TByteBuffer FFtsBody; // the exploded FTS body, which holds the cells and room records
    std::vector<TArx_Anchor_Data> FAnchors;
    std::span<const TArx_Portal> FPortalRecords; // where FFtsBody holds them
    std::vector<TArx_Room> FRoomRecords;
    bool FLoaded = false;
    // Instance name -> owned script object, in DLF order.
    std::vector<std::pair<std::string, std::unique_ptr<TScriptObjBase>>> FObjects;
    bool FShowLights = false;
    bool FShowPaths = false;
    bool FVertexLighting = false;
    std::vector<std::unique_ptr<TArxRoom>> FRooms;
    std::vector<std::unique_ptr<TArxPortal>> FPortals;
    // The 3D page's debug button: visibility marks and portal outlines.
    bool FDebug = false;
    // Where the loader gets the script objects of the level objects (not owned; none: the
    // level has no objects).
    TLevelObjectMaker* FObjectMaker = nullptr;

private:
    // One room on the visibility walk: its window, the next portal to test, and the portal
    // being passed with the narrowed window and the next of its rooms.
    struct TVisit {
        TArxRoom* Room;
        TVector3 W[6], R[6];
        size_t NextPortal;
        TArxPortal* Open;
        TVector3 H[6], R2[6];
        size_t NextRoom;
    };
    void visitRoom(TArxRoom* Start, const TVector3* W, const TVector3* R);
    std::vector<TVisit> FVisitStack;
};

class TCamera;
// The first view of a loaded level: the camera looks along +z with up (0, -1, 0), its target
// one unit before the eye. It aims at the first DLF object (with none, at the scene position)
// when its near plane's centre then lies in a room with faces; otherwise at the next DLF
// object, in the file's order, that gives such a view; failing every one, its near plane's
// centre stands at the centre of the first room with faces. A level without faces keeps the
// first aim.
void AimFirstView(TCamera& Camera, const TArx_Level& Level);

// Selection records of a pick: Hits records (name count, smallest depth, largest depth,
// names) in Buffer of Size entries. The first name of the record with the smallest depth
// (the first of equal ones); -1 when Hits is 0 or less (none, or the buffer overflowed) or
// the records do not fit the buffer.
int32_t PickBestHit(const uint32_t* Buffer, size_t Size, int32_t Hits);
// Hits a pick's buffer holds.
inline constexpr size_t PickHitCapacity = 64;

// ---- reading and loading ----
// The readers of the three files, each from its stream's position (the DLF and FTS headers
// as stored, then their imploded bodies; the LLF imploded as a whole). Each raises
// EFormatError when a count does not fit the bytes present; the room records at the end of
// the FTS body are left out quietly when they do not fit.
void ReadDlf(TMemoryStream& Dlf, TArx_Level& Level);
void ReadLlf(TMemoryStream& Llf, TArx_Level& Level);
void ReadFts(TMemoryStream& Fts, TArx_Level& Level);
// The bodies once exploded (what the readers above parse after their explode).
void ReadDlfBody(const uint8_t* Data, size_t Size, TArx_Level& Level);
void ReadLlfBody(const uint8_t* Data, size_t Size, TArx_Level& Level);
// ReadFtsBody returns false when room records were left out. The level keeps the body: the
// first form a copy of it, the second the buffer itself.
bool ReadFtsBody(const uint8_t* Data, size_t Size, TArx_Level& Level);
bool ReadFtsBody(TByteBuffer&& Body, TArx_Level& Level);
// Explodes Source from its position to its end into Body (position 0), with one window for
// an expected size (never more than the data can decode to): the readers' explode. With
// StopAfter, only the first StopAfter bytes or a little more are decoded.
void ExplodeBody(TMemoryStream& Source, TMemoryStream& Body, size_t Expected,
                 size_t StopAfter = SIZE_MAX);
// Texture records to OpenGL textures, positions to world units, rooms, faces and portals
// from the FTS records read (the FTS part of the load after its reading); CompileEach
// compiles every room right after its faces are made.
void BuildRooms(TArx_Level& Level, bool CompileEach = false);

// Appends each level object, in FObjects order, to the object list of the first room whose
// box holds its position (TRoomRule::ExactBox); an object in no room's box is in none.
void PlaceObjectsInRooms(TArx_Level& Level);

// The level object's names from a DLF object name.
struct TLevelObjectNames {
    std::string Instance; // KEY_0007
    std::string Folder;   // GRAPH\...\ with a trailing backslash
    std::string Script;   // the file part with ".ASL"
};
TLevelObjectNames LevelObjectNames(const std::string& ObjectName, int32_t Identifier);

// Loads the level of the three streams into Level (cleared first). Dlf and Fts hold the
// entries' bytes as the archive delivers them, Llf as stored. On success FLoaded is true;
// on an error the level is left without FLoaded and the error passes to the caller.
void LoadArxLevel(TMemoryStream& Dlf, TMemoryStream& Llf, TMemoryStream& Fts, TArx_Level& Level,
                  TArxTree& Tree);

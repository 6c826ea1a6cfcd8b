// The DLF, LLF and FTS readers and the level loader.
//
// Every count read from a file is checked against the bytes that remain before anything is
// allocated; a file that does not fit raises EFormatError and the load leaves no level. The
// room records at the end of the FTS body are the one exception: nothing needs them, so
// records that do not fit are left out quietly.
#include "archive/PKCmpCore.h"
#include "archive/u_PakRead.h"
#include "archive/u_PakTree.h"
#include "archive/u_UtilParallel.h"
#include "scene/u_Level.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <exception>
#include <future>
#include <system_error>

namespace {

constexpr size_t DlfBodyPresize = 340324;
constexpr size_t LlfPresize = 1256868;
// What ExplodeBody's window holds beyond the body it expects.
constexpr size_t ExplodeSlack = 4096 + 1024 + 64;

[[noreturn]] void doesNotFit(const char* What) {
    throw EFormatError(std::string("Level file does not fit its counts: ") + What);
}

// Count records of T read as one block into List; the count must fit the bytes left.
template <class T, class A>
void readArray(TBinReader& R, int64_t Count, std::vector<T, A>& List, const char* What) {
    if (Count < 0 || uint64_t(Count) > R.Remaining() / sizeof(T)) doesNotFit(What);
    List.resize(size_t(Count));
    if (Count) R.Bytes(List.data(), size_t(Count) * sizeof(T));
}

// Passes over Count records of Size bytes where the reader stands; the count must fit the
// bytes left.
void skipRecords(TBinReader& R, int64_t Count, size_t Size, const char* What) {
    if (Count < 0 || uint64_t(Count) > R.Remaining() / Size) doesNotFit(What);
    R.Skip(size_t(Count) * Size);
}

template <class T> T readRecord(TBinReader& R, const char* What) {
    if (!R.Has(sizeof(T))) doesNotFit(What);
    return R.Record<T>();
}

// Explodes Data into Body through a window of the codec's own, the output appended (at
// most StopAfter bytes kept). Nothing here is shared between calls, so the level's files
// can be exploded side by side.
void explodeAppend(const uint8_t* Data, size_t Size, TByteBuffer& Body, size_t StopAfter) {
    constexpr size_t windowSize = 65536 + 4096 + 1024;
    std::unique_ptr<uint8_t[]> window(new uint8_t[windowSize]);
    PKCmp::Core::TMemorySource in{Data, Size};
    PKCmp::Core::TSink sink;
    sink.Ctx = &Body;
    sink.Put = [](void* Ctx, const uint8_t* Out, size_t N) {
        TByteBuffer& b = *static_cast<TByteBuffer*>(Ctx);
        b.insert(b.end(), Out, Out + N);
    };
    PKCmp::Core::Explode(in.Source(), sink, window.get(), windowSize, StopAfter);
    if (Body.size() > StopAfter) Body.resize(StopAfter);
}

} // namespace

void ExplodeBody(TMemoryStream& Source, TMemoryStream& Body, size_t Expected, size_t StopAfter) {
    Body.Clear();
    const int64_t start = Source.Position();
    const int64_t left = Source.Size() - start;
    if (left <= 0) return;
    // Decoded straight into the body's own bytes when its size is known, so the output is
    // written once; a body longer than expected is exploded again the usual way.
    const size_t expected =
        std::min(StopAfter, size_t(std::min<uint64_t>(Expected, MaxExplodedSize(uint64_t(left)))));
    const size_t window = expected + ExplodeSlack;
    Body.SetSizeForOverwrite(int64_t(window));
    // The window is not touched before the explode writes it: a header may claim far more
    // than its bytes give, and pages the explode never reaches then cost nothing.
    PKCmp::Core::TMemorySource in{Source.Memory() + start, size_t(left)};
    struct TOut {
        const uint8_t* Window;
        size_t Size = 0;
        int Calls = 0;
    } out{Body.Memory()};
    PKCmp::Core::TSink sink;
    sink.Ctx = &out;
    sink.Put = [](void* Ctx, const uint8_t* Data, size_t Size) {
        TOut& o = *static_cast<TOut*>(Ctx);
        if (++o.Calls == 1 && Data == o.Window) o.Size = Size;
    };
    PKCmp::Core::Explode(in.Source(), sink, Body.Memory(), window, StopAfter);
    Source.SetPosition(Source.Size());
    if (out.Calls <= 1) {
        Body.SetSizeForOverwrite(int64_t(out.Size));
    } else {
        Body.Clear();
        explodeAppend(Source.Memory() + start, size_t(left), Body.Bytes(), StopAfter);
    }
    Body.SetPosition(0);
}

namespace {

// The DLF and LLF bodies, whose sizes the files do not give, into a stream presized as the
// game's largest.
void explodeRest(TMemoryStream& Source, TMemoryStream& Body, size_t Presize) {
    Body.Clear();
    const int64_t start = Source.Position();
    const int64_t left = Source.Size() - start;
    if (left <= 0) return;
    Body.Bytes().reserve(size_t(std::min<uint64_t>(Presize, MaxExplodedSize(uint64_t(left)))));
    explodeAppend(Source.Memory() + start, size_t(left), Body.Bytes(), SIZE_MAX);
    Source.SetPosition(Source.Size());
    Body.SetPosition(0);
}

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

// The file part of a path (after its last "\" or ":").
std::string fileOf(const std::string& Path) {
    const size_t p = Path.find_last_of("\\:");
    return p == std::string::npos ? Path : Path.substr(p + 1);
}

// The extension of a file name, dot included (after the last "\" or ":").
size_t extAt(const std::string& Name) {
    const size_t dot = Name.rfind('.');
    const size_t sep = Name.find_last_of("\\:");
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return Name.size();
    return dot;
}

void scale(TVector3& V) {
    VecScale(V, V, WorldScale);
}

} // namespace

// ---- the bodies ----

void ReadDlfBody(const uint8_t* Data, size_t Size, TArx_Level& L) {
    TBinReader r(Data, Size);
    const TArx_DLF_Header& h = L.FDlfHeader;
    readArray(r, h.SceneCount(), L.FDlfScenes, "DLF scenes");
    readArray(r, h.ObjectCount(), L.FDlfObjects, "DLF objects");
    readArray(r, h.FogCount(), L.FDlfFogs, "DLF fogs");
    readArray(r, h.NodeCount(), L.FDlfNodes, "DLF nodes");
    const int32_t paths = h.PathCount();
    if (paths < 0 || uint64_t(paths) > r.Remaining() / sizeof(TArx_Path_Record))
        doesNotFit("DLF paths");
    L.FDlfPaths.resize(size_t(paths));
    for (TArx_Path& p : L.FDlfPaths) {
        static_cast<TArx_Path_Record&>(p) = readRecord<TArx_Path_Record>(r, "DLF paths");
        if (p.PathwayCount() != 0) readArray(r, p.PathwayCount(), p.Pathways, "DLF pathways");
    }
}

void ReadLlfBody(const uint8_t* Data, size_t Size, TArx_Level& L) {
    TBinReader r(Data, Size);
    L.FLlfHeader = readRecord<TArx_LLF_Header>(r, "LLF header");
    readArray(r, L.FLlfHeader.LightCount(), L.FLights, "LLF lights");
    L.FLightingHeader = readRecord<TArx_Lighting_Header>(r, "LLF lighting header");
    readArray(r, L.FLightingHeader.ColorCount(), L.FVertexColors, "LLF vertex colours");
}

bool ReadFtsBody(const uint8_t* Data, size_t Size, TArx_Level& L) {
    return ReadFtsBody(TByteBuffer(Data, Data + Size), L);
}

bool ReadFtsBody(TByteBuffer&& Body, TArx_Level& L) {
    L.FFtsBody = std::move(Body);
    TBinReader r(L.FFtsBody.data(), L.FFtsBody.size());
    L.FSceneHeader = readRecord<TArx_Scene_Header>(r, "FTS scene header");
    const TArx_Scene_Header& h = L.FSceneHeader;
    // Rooms 0 .. count (a count of -1: none); with more than one, a room record for each
    // follows the cells.
    if (h.RoomCount < -1 ||
        (h.RoomCount > 0 && uint64_t(h.RoomCount) + 1 > r.Remaining() / sizeof(TArx_Room_Record)))
        doesNotFit("FTS rooms");
    readArray(r, h.TextureCount, L.FTextures, "FTS textures");
    if (h.GridSizeX < 0 || h.GridSizeZ < 0 ||
        uint64_t(h.GridSizeX) * uint64_t(h.GridSizeZ) >
            r.Remaining() / sizeof(TArx_Scene_Info_Record))
        doesNotFit("FTS cells");
    // A grid without cells (one size 0) keeps no columns either, nor is it walked: with one
    // size 0, the other may be any count.
    if (h.GridSizeX > 0 && h.GridSizeZ > 0)
        L.FCells.Assign(size_t(h.GridSizeX), size_t(h.GridSizeZ));
    for (int32_t z = 0; h.GridSizeX > 0 && z < h.GridSizeZ; ++z)
        for (int32_t x = 0; x < h.GridSizeX; ++x) {
            const auto* cell = reinterpret_cast<const TArx_Scene_Info_Record*>(r.Here());
            const TArx_Scene_Info_Record c = readRecord<TArx_Scene_Info_Record>(r, "FTS cells");
            skipRecords(r, c.PolyCount, sizeof(TArx_Poly), "FTS polygons");
            skipRecords(r, c.AnchorCount, 4, "FTS cell anchors");
            L.FCells[size_t(x)][size_t(z)].Record = cell;
        }
    const int32_t anchors = h.AnchorCount;
    if (anchors < 0 || uint64_t(anchors) > r.Remaining() / sizeof(TArx_Anchor_Record))
        doesNotFit("FTS anchors");
    L.FAnchors.resize(size_t(anchors));
    for (TArx_Anchor_Data& a : L.FAnchors) {
        static_cast<TArx_Anchor_Record&>(a) = readRecord<TArx_Anchor_Record>(r, "FTS anchors");
        if (a.LinkCount() != 0) readArray(r, a.LinkCount(), a.Links, "FTS anchor links");
    }
    if (h.RoomCount <= 0) return true;
    // The portal records stay in the body, which the level keeps.
    if (h.PortalCount < 0 || uint64_t(h.PortalCount) > r.Remaining() / sizeof(TArx_Portal))
        doesNotFit("FTS portals");
    L.FPortalRecords = {reinterpret_cast<const TArx_Portal*>(r.Here()), size_t(h.PortalCount)};
    r.Skip(size_t(h.PortalCount) * sizeof(TArx_Portal));
    // Each room record is followed by its portal indices and its polygon references, both
    // by their own counts (rooms without portals store their references too). Records that
    // do not fit are left out.
    for (int64_t i = 0; i <= h.RoomCount; ++i) {
        if (!r.Has(sizeof(TArx_Room_Record))) return false;
        const TArx_Room room{reinterpret_cast<const TArx_Room_Record*>(r.Here())};
        r.Skip(sizeof(TArx_Room_Record));
        if (room.PortalCount() < 0 || room.PolyCount() < 0 ||
            uint64_t(room.PortalCount()) > r.Remaining() / 4)
            return false;
        r.Skip(size_t(room.PortalCount()) * 4);
        if (uint64_t(room.PolyCount()) > r.Remaining() / sizeof(TArx_Poly_Ref)) return false;
        r.Skip(size_t(room.PolyCount()) * sizeof(TArx_Poly_Ref));
        L.FRoomRecords.push_back(room);
    }
    // The room-distance table that follows is not needed here.
    return true;
}

// ---- the files ----

void ReadDlf(TMemoryStream& Dlf, TArx_Level& L) {
    if (Dlf.Size() - Dlf.Position() < int64_t(sizeof(TArx_DLF_Header))) doesNotFit("DLF header");
    Dlf.ReadBuffer(&L.FDlfHeader, sizeof(TArx_DLF_Header));
    TMemoryStream body;
    explodeRest(Dlf, body, DlfBodyPresize);
    ReadDlfBody(body.Memory(), size_t(body.Size()), L);
}

void ReadLlf(TMemoryStream& Llf, TArx_Level& L) {
    TMemoryStream body;
    explodeRest(Llf, body, LlfPresize);
    ReadLlfBody(body.Memory(), size_t(body.Size()), L);
}

void ReadFts(TMemoryStream& Fts, TArx_Level& L) {
    if (Fts.Size() - Fts.Position() < int64_t(sizeof(TArx_FTS_Header))) doesNotFit("FTS header");
    Fts.ReadBuffer(&L.FFtsHeader, sizeof(TArx_FTS_Header));
    const int32_t unique = L.FFtsHeader.UniqueHeaderCount();
    if (unique < 0 || uint64_t(unique) * 768 > uint64_t(Fts.Size() - Fts.Position()))
        doesNotFit("FTS unique headers");
    Fts.SetPosition(Fts.Position() + int64_t(unique) * 768);
    const int32_t exploded = L.FFtsHeader.ExplodedSize();
    const size_t expected = size_t(exploded > 0 ? exploded : 0);
    const int64_t start = Fts.Position();
    TMemoryStream body;
    // The room-distance table at the end of the body, (rooms + 1)^2 records of 28 bytes, is
    // not needed: the body is exploded up to where the table should start, from the room
    // count of its scene header. Whenever that prefix does not hold the whole body as read
    // (an error, a room record left out), the whole body is exploded and read again, so the
    // result is the same as from the whole body: every check that passes on a prefix passes
    // on the whole.
    ExplodeBody(Fts, body, expected, sizeof(TArx_Scene_Header));
    if (size_t(body.Size()) >= sizeof(TArx_Scene_Header)) {
        int32_t rooms;
        std::memcpy(&rooms, body.Memory() + offsetof(TArx_Scene_Header, RoomCount), 4);
        const uint64_t table = rooms > 0 ? (uint64_t(rooms) + 1) * (uint64_t(rooms) + 1) * 28 : 0;
        if (table > 0 && table < expected) {
            Fts.SetPosition(start);
            ExplodeBody(Fts, body, expected, size_t(expected - table));
            try {
                if (ReadFtsBody(std::move(body.Bytes()), L)) return;
            } catch (const EFormatError&) {
            }
            // What the prefix gave is let go before the whole body is exploded.
            ReleaseAll(L.FTextures);
            ReleaseAll(L.FCells);
            ReleaseAll(L.FAnchors);
            ReleaseAll(L.FPortalRecords);
            ReleaseAll(L.FRoomRecords);
            ReleaseAll(L.FFtsBody);
            ReleaseAll(body.Bytes());
        }
    }
    Fts.SetPosition(start);
    ExplodeBody(Fts, body, expected);
    ReadFtsBody(std::move(body.Bytes()), L);
}

// ---- rooms, faces and portals ----

void BuildRooms(TArx_Level& L, bool CompileEach) {
    for (TArx_Texture& t : L.FTextures) t.GLTexture = LookupTexture(FieldName(t.Path, 256));
    TArx_Scene_Header& h = L.FSceneHeader;
    scale(h.ScenePosition);
    scale(h.PlayerPosition);
    VecAdd(h.PlayerPosition, h.ScenePosition, h.PlayerPosition);

    const int32_t roomCount = h.RoomCount;
    L.FRooms.reserve(size_t(roomCount) + 1);
    for (int64_t i = 0; i <= roomCount; ++i) {
        L.FRooms.push_back(std::make_unique<TArxRoom>());
        L.FRooms.back()->FLevel = &L;
    }
    // Faces in reading order (z outer, x inner), one vertex colour after the other; a face
    // whose room does not exist is dropped after its colours were taken. The polygons are
    // first sorted by room (reading order kept), so that each room's faces are made in one
    // go and, when compiled at once, freed before the thread takes its next room.
    struct TPolyRef {
        const TArx_Poly* Poly;
        size_t Color; // its first vertex colour
        size_t Room;
    };
    const size_t gx = L.FCells.size();
    const size_t gz = L.FCells.Depth();
    // One pass over the polygons lists the ones kept with their rooms; the sort by room then
    // works on that short list.
    std::vector<TPolyRef> kept;
    {
        size_t polys = 0;
        for (size_t x = 0; x < gx; ++x)
            for (size_t z = 0; z < gz; ++z) polys += L.FCells[x][z].Polys().size();
        kept.reserve(polys);
    }
    // A polygon names its room in 16 bits: rooms past 32767 never get faces.
    const size_t faced = std::min(L.FRooms.size(), size_t(INT16_MAX) + 1);
    std::vector<size_t> start(faced + 1, 0);
    {
        size_t color = 0;
        for (size_t z = 0; z < gz; ++z)
            for (size_t x = 0; x < gx; ++x)
                for (const TArx_Poly& p : L.FCells[x][z].Polys()) {
                    if (p.Room >= 0 && p.Room <= roomCount) {
                        kept.push_back({&p, color, size_t(p.Room)});
                        ++start[size_t(p.Room) + 1];
                    }
                    color += (p.TypeFlags & 0x40) ? 4 : 3;
                }
    }
    for (size_t r = 0; r + 1 < start.size(); ++r) start[r + 1] += start[r];
    std::vector<TPolyRef> refs(kept.size());
    {
        std::vector<size_t> next(start.begin(), start.end() - 1);
        for (const TPolyRef& k : kept) refs[next[k.Room]++] = k;
    }
    kept = {};

    // The first record of each identifier gives its texture.
    TFirstOfMap<int32_t, uint32_t> textureOf(L.FTextures.size());
    for (const TArx_Texture& t : L.FTextures) textureOf.Insert(t.Identifier, t.GLTexture);
    const TFirstTextureRecords first(L.FTextures);

    // Rooms are independent from here on: each makes its faces (and compiles them) on one
    // of a few threads.
    const TFilledArray<uint32_t>& colors = L.FVertexColors;
    constexpr float c255 = 1.0f / 255.0f;
    static const int quadOrder[4] = {0, 1, 3, 2};
    ParallelFor(L.FRooms.size(), [&](size_t r) {
        TArxRoom& room = *L.FRooms[r];
        const size_t from = r < faced ? start[r] : 0, to = r < faced ? start[r + 1] : 0;
        room.FFaces.reserve(to - from);
        for (size_t k = from; k < to; ++k) {
            const TArx_Poly& p = *refs[k].Poly;
            size_t color = refs[k].Color;
            const bool quad = (p.TypeFlags & 0x40) != 0;
            const int n = quad ? 4 : 3;
            TFaceRoom& f = room.FFaces.emplace_back();
            f.FTransparency = p.Transparency;
            f.FTexture = textureOf.Find(p.TextureId, 0);
            f.FQuad = quad;
            float rgb[4][3];
            for (int j = 0; j < n; ++j, ++color) {
                // A vertex the LLF has no colour for is white.
                const uint32_t c = color < colors.size() ? colors[color] : 0xFFFFFFFF;
                rgb[j][0] = float((c >> 16) & 255) * c255;
                rgb[j][1] = float((c >> 8) & 255) * c255;
                rgb[j][2] = float(c & 255) * c255;
            }
            double cx = 0, cy = 0, cz = 0;
            for (int i = 0; i < n; ++i) {
                const int j = quad ? quadOrder[i] : i;
                const TArx_Poly_Vertex& s = p.Vertices[j];
                TColoredVertex& d = f.FVertices[i];
                d.U = s.U;
                d.V = s.V;
                d.R = rgb[j][0];
                d.G = rgb[j][1];
                d.B = rgb[j][2];
                d.X = s.X * WorldScale;
                d.Y = s.Y * WorldScale;
                d.Z = s.Z * WorldScale;
                cx += d.X, cy += d.Y, cz += d.Z;
            }
            f.FCenter = {float(cx / n), float(cy / n), float(cz / n)};
        }
        if (CompileEach) room.Compile(first);
    });

    if (roomCount <= 0) return;
    // The portals are made in blocks on a few threads, each naming its rooms; then each
    // room's list, sized first, names its portals in portal order.
    auto joins = [roomCount](int32_t Room) { return Room >= 0 && Room <= roomCount; };
    const size_t portals = L.FPortalRecords.size();
    constexpr size_t block = 4096;
    L.FPortals.resize(portals);
    ParallelFor((portals + block - 1) / block, [&](size_t b) {
        for (size_t k = b * block; k < std::min(portals, (b + 1) * block); ++k) {
            const TArx_Portal& rec = L.FPortalRecords[k];
            auto portal = std::make_unique<TArxPortal>();
            for (int i = 0; i < 4; ++i) {
                portal->FCorners[i] = rec.Vertices[i].Position;
                scale(portal->FCorners[i]);
            }
            portal->ComputePlane();
            for (int32_t room : {rec.Room1, rec.Room2})
                if (joins(room)) portal->FRooms.push_back(L.FRooms[size_t(room)].get());
            L.FPortals[k] = std::move(portal);
        }
    });
    std::vector<uint32_t> touching(L.FRooms.size(), 0);
    for (const TArx_Portal& rec : L.FPortalRecords)
        for (int32_t room : {rec.Room1, rec.Room2})
            if (joins(room)) ++touching[size_t(room)];
    for (size_t r = 0; r < touching.size(); ++r) L.FRooms[r]->FPortals.reserve(touching[r]);
    for (size_t k = 0; k < portals; ++k)
        for (TArxRoom* r : L.FPortals[k]->FRooms) r->FPortals.push_back(L.FPortals[k].get());
}

TLevelObjectNames LevelObjectNames(const std::string& ObjectName, int32_t Identifier) {
    TLevelObjectNames n;
    std::string base = upper(fileOf(ObjectName));
    base.resize(extAt(base));
    const std::string number = "0000" + std::to_string(Identifier);
    n.Instance = base + "_" + number.substr(number.size() - 4);
    std::string p = upper(ObjectName);
    const size_t graph = p.find("GRAPH\\");
    if (graph != std::string::npos) p = p.substr(graph);
    const size_t sep = p.find_last_of("\\:");
    n.Folder = sep == std::string::npos ? std::string() : p.substr(0, sep + 1);
    n.Script = fileOf(ObjectName);
    n.Script.resize(extAt(n.Script));
    n.Script += ".ASL";
    return n;
}

namespace {

// Step by step, so that a failure anywhere frees the caches of the load.
struct TMakerLoad {
    explicit TMakerLoad(TLevelObjectMaker* M) : Maker(M) {
        if (Maker) Maker->BeginLoad();
    }
    ~TMakerLoad() {
        if (Maker) Maker->EndLoad();
    }
    TMakerLoad(const TMakerLoad&) = delete;
    TMakerLoad& operator=(const TMakerLoad&) = delete;
    TLevelObjectMaker* Maker;
};

void makeObjects(TArx_Level& L, TArxTree& Tree) {
    TMakerLoad load(L.FObjectMaker);
    const TVector3 scene = L.FSceneHeader.ScenePosition;
    for (size_t i = 0; i < L.FDlfObjects.size(); ++i) {
        TArx_DLF_Object& o = L.FDlfObjects[i];
        scale(o.Position);
        VecAdd(o.Position, scene, o.Position);
        if (!L.FObjectMaker) continue;
        const TLevelObjectNames n =
            LevelObjectNames(FieldName(o.Name, sizeof o.Name), o.Identifier);
        TTreeNode* node = FindFileNode(Tree, n.Folder + n.Instance + "\\" + n.Script);
        if (!node) node = FindFileNode(Tree, n.Folder + n.Script);
        if (!node) continue; // no script: not a level object
        std::unique_ptr<TScriptObjBase> obj =
            L.FObjectMaker->MakeObject(L, int32_t(i), n.Instance, node, Tree);
        if (!obj) continue;
        // A model's batch list is pre-sized when it is made; a level may hold objects by the
        // hundred thousand, most of them never compiled, so the list grows only as a compile
        // fills it.
        if (obj->FObj && obj->FObj->FBatches.empty()) obj->FObj->FBatches.shrink_to_fit();
        obj->FPosition = o.Position;
        obj->FAngles = {o.Angles.x, 270.0f - o.Angles.y, o.Angles.z};
        L.FObjects.emplace_back(n.Instance, std::move(obj));
    }
    if (!L.FObjectMaker) return;
    // An object that an earlier object's run has initialised already is skipped.
    for (size_t i = 0; i < L.FObjects.size(); ++i) {
        TScriptObjBase& obj = *L.FObjects[i].second;
        if (!L.FObjectMaker->Initialised(obj)) L.FObjectMaker->InitObject(obj);
    }
}

} // namespace

void LoadArxLevel(TMemoryStream& Dlf, TMemoryStream& Llf, TMemoryStream& Fts, TArx_Level& L,
                  TArxTree& Tree) {
    L.Clear();
    try {
        // The LLF is read beside the other two (it fills fields of its own); its error comes
        // before the FTS's, as if the files were read one after the other.
        std::future<void> llf;
        try {
            llf = std::async(std::launch::async, [&Llf, &L] { ReadLlf(Llf, L); });
        } catch (const std::system_error&) {
            ReadLlf(Llf, L); // no thread to be had
        }
        ReadDlf(Dlf, L);
        std::exception_ptr ftsError;
        try {
            ReadFts(Fts, L);
        } catch (...) {
            ftsError = std::current_exception();
        }
        if (llf.valid()) llf.get();
        if (ftsError) std::rethrow_exception(ftsError);
        // Each room is compiled as soon as its faces are made; nothing that the objects'
        // set-up does looks at the rooms.
        BuildRooms(L, true);
        makeObjects(L, Tree);
        PlaceObjectsInRooms(L);
    } catch (...) {
        L.Clear(); // no part of a failed load is kept
        throw;
    }
    L.FLoaded = true;
}

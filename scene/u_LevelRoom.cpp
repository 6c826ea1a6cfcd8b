// Rooms and portals: compiling a room's faces into vertex arrays and index batches per
// texture, and a portal's plane and box.
#include "scene/u_Level.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

float LastTransparency = NoTransparency;

bool InRangeRounded(float V, float Lo, float Hi) {
    const int32_t v = TruncSat(double(static_cast<long double>(V) * 100.0L));
    return TruncSat(double(static_cast<long double>(Lo) * 100.0L)) <= v &&
           v <= TruncSat(double(static_cast<long double>(Hi) * 100.0L));
}

bool InBoxRounded(const TVector3& P, const TVector3& Min, const TVector3& Max) {
    return InRangeRounded(P.x, Min.x, Max.x) && InRangeRounded(P.y, Min.y, Max.y) &&
           InRangeRounded(P.z, Min.z, Max.z);
}

// The lists grow by what is put in them: a level may hold rooms by the million, most of
// them empty.
TArxRoom::TArxRoom() = default;

TArxPortal::TArxPortal() {
    FRooms.reserve(2);
}

namespace {

void widen(TVector3& Min, TVector3& Max, float X, float Y, float Z) {
    if (X < Min.x) Min.x = X;
    if (Y < Min.y) Min.y = Y;
    if (Z < Min.z) Min.z = Z;
    if (X > Max.x) Max.x = X;
    if (Y > Max.y) Max.y = Y;
    if (Z > Max.z) Max.z = Z;
}

uint32_t floatBits(float F) {
    uint32_t u;
    std::memcpy(&u, &F, 4);
    return u;
}

// One batch from a list of vertex indices.
std::unique_ptr<TFaceArray> makeBatch(uint8_t Kind, float Transparency, uint32_t Texture,
                                      const std::vector<uint32_t>& Indices, bool Wide) {
    auto b = std::make_unique<TFaceArray>();
    b->FKind = Kind;
    b->FTransparency = Transparency;
    b->FTexture = Texture;
    b->FCount = int32_t(Indices.size());
    if (Wide)
        b->FIndices32 = Indices;
    else
        b->FIndices.assign(Indices.begin(), Indices.end());
    return b;
}

// The transparent entries of one texture and shape: one batch per value, in the order in
// which the values first occur, each with its entries' indices in face order.
struct TTransparentEntry {
    uint32_t Vertex;
    float Value;
};

void transparentBatches(std::vector<TTransparentEntry>& Entries, uint8_t Kind, uint32_t Texture,
                        bool Wide, std::vector<std::unique_ptr<TFaceArray>>& Out,
                        std::vector<uint32_t>& Scratch) {
    if (Entries.empty()) return;
    // Values are told apart by their bits, so every value (a NaN too) finds its own group.
    std::unordered_map<uint32_t, uint32_t> rank;
    std::vector<float> values;
    std::vector<uint32_t> ranks(Entries.size());
    for (size_t i = 0; i < Entries.size(); ++i) {
        auto [it, added] = rank.try_emplace(floatBits(Entries[i].Value), uint32_t(values.size()));
        if (added) values.push_back(Entries[i].Value);
        ranks[i] = it->second;
    }
    if (values.size() == 1) {
        Scratch.clear();
        for (const TTransparentEntry& e : Entries) Scratch.push_back(e.Vertex);
        Out.push_back(makeBatch(Kind, values[0], Texture, Scratch, Wide));
        return;
    }
    // Counting sort by rank keeps face order within each value.
    std::vector<uint32_t> start(values.size() + 1, 0);
    for (uint32_t r : ranks) ++start[r + 1];
    for (size_t r = 0; r < values.size(); ++r) start[r + 1] += start[r];
    std::vector<uint32_t> sorted(Entries.size());
    std::vector<uint32_t> next(start.begin(), start.end() - 1);
    for (size_t i = 0; i < Entries.size(); ++i) sorted[next[ranks[i]]++] = Entries[i].Vertex;
    for (size_t r = 0; r < values.size(); ++r) {
        Scratch.assign(sorted.begin() + start[r], sorted.begin() + start[r + 1]);
        Out.push_back(makeBatch(Kind, values[r], Texture, Scratch, Wide));
    }
}

} // namespace

TFirstTextureRecords::TFirstTextureRecords(const std::vector<TArx_Texture>& Records)
    : FByTexture(Records.size()) {
    for (size_t k = 0; k < Records.size(); ++k) FByTexture.Insert(Records[k].GLTexture, uint32_t(k));
}

void TArxRoom::Compile() {
    static const std::vector<TArx_Texture> none;
    Compile(TFirstTextureRecords(FLevel ? FLevel->FTextures : none));
}

void TArxRoom::Compile(const TFirstTextureRecords& First) {
    FHasFaces = false;
    FVA.reset();
    if (FFaces.empty()) return;
    FHasFaces = true;
    FVA = std::make_unique<TVA>();
    TVA& va = *FVA;
    va.FOpaqueBatches.reserve(110);
    va.FTransparentBatches.reserve(18);

    // The box around every vertex, and the size of the arrays.
    const TColoredVertex& first = FFaces[0].FVertices[0];
    FMin = FMax = {first.X, first.Y, first.Z};
    size_t total = 0;
    for (const TFaceRoom& f : FFaces) {
        const int n = f.FQuad ? 4 : 3;
        for (int i = 0; i < n; ++i)
            widen(FMin, FMax, f.FVertices[i].X, f.FVertices[i].Y, f.FVertices[i].Z);
        total += size_t(n);
    }
    va.FColoredVertices.resize(total);
    va.FVertices.resize(total);
    va.FWideIndices = total > 65536;

    // Each face belongs to the first texture record with its texture: records that share an
    // OpenGL texture (one picture named twice, or two missing pictures) take its faces once.
    static const std::vector<TArx_Texture> none;
    const std::vector<TArx_Texture>& records = FLevel ? FLevel->FTextures : none;
    // Faces grouped by record, each group in face order (a counting sort).
    std::vector<uint32_t> recordOf(FFaces.size());
    std::vector<uint32_t> start(records.size() + 1, 0);
    constexpr uint32_t noRecord = TFirstTextureRecords::None;
    for (size_t i = 0; i < FFaces.size(); ++i) {
        recordOf[i] = First.Of(FFaces[i].FTexture);
        if (recordOf[i] >= records.size()) recordOf[i] = noRecord;
        if (recordOf[i] != noRecord) ++start[recordOf[i] + 1];
    }
    for (size_t k = 0; k < records.size(); ++k) start[k + 1] += start[k];
    std::vector<uint32_t> order(start.back());
    {
        std::vector<uint32_t> next(start.begin(), start.end() - 1);
        for (size_t i = 0; i < FFaces.size(); ++i)
            if (recordOf[i] != noRecord) order[next[recordOf[i]]++] = uint32_t(i);
    }

    std::vector<uint32_t> opaqueQuads, opaqueTriangles, scratch;
    std::vector<TTransparentEntry> transparentQuads, transparentTriangles;
    opaqueQuads.reserve(1024);
    opaqueTriangles.reserve(1024);
    transparentQuads.reserve(512);
    transparentTriangles.reserve(256);
    uint32_t v = 0;
    for (size_t k = 0; k < records.size(); ++k) {
        if (start[k] == start[k + 1]) continue;
        const uint32_t texture = records[k].GLTexture;
        opaqueQuads.clear();
        opaqueTriangles.clear();
        transparentQuads.clear();
        transparentTriangles.clear();
        for (uint32_t o = start[k]; o < start[k + 1]; ++o) {
            const TFaceRoom& f = FFaces[order[o]];
            const int n = f.FQuad ? 4 : 3;
            const bool opaque = f.FTransparency == 0;
            for (int i = 0; i < n; ++i, ++v) {
                const TColoredVertex& c = f.FVertices[i];
                va.FColoredVertices[v] = c;
                va.FVertices[v] = {c.U, c.V, c.X, c.Y, c.Z};
                if (opaque)
                    (f.FQuad ? opaqueQuads : opaqueTriangles).push_back(v);
                else
                    (f.FQuad ? transparentQuads : transparentTriangles)
                        .push_back({v, f.FTransparency});
            }
        }
        const bool wide = va.FWideIndices;
        if (!opaqueQuads.empty())
            va.FOpaqueBatches.push_back(makeBatch(1, 0, texture, opaqueQuads, wide));
        if (!opaqueTriangles.empty())
            va.FOpaqueBatches.push_back(makeBatch(3, 0, texture, opaqueTriangles, wide));
        transparentBatches(transparentQuads, 2, texture, wide, va.FTransparentBatches, scratch);
        transparentBatches(transparentTriangles, 4, texture, wide, va.FTransparentBatches, scratch);
    }
    // The slots of faces that no record takes stay unused; they are zero, not left as found.
    for (size_t i = v; i < total; ++i) {
        va.FColoredVertices[i] = {};
        va.FVertices[i] = {};
    }
    FFaces.clear();
    FFaces.shrink_to_fit();
}

void TArxPortal::ComputePlane() {
    SortPoints(4, FCorners);
    const TVector3& p0 = FCorners[0];
    const TVector3& p1 = FCorners[1];
    const TVector3& p2 = FCorners[2];
    const double x0 = p0.x, y0 = p0.y, z0 = p0.z;
    const double x1 = p1.x, y1 = p1.y, z1 = p1.z;
    const double x2 = p2.x, y2 = p2.y, z2 = p2.z;
    float a = float(y0 * (z1 - z2) + y1 * (z2 - z0) + y2 * (z0 - z1));
    float b = float(z0 * (x1 - x2) + z1 * (x2 - x0) + z2 * (x0 - x1));
    float c = float(x0 * (y1 - y2) + x1 * (y2 - y0) + x2 * (y0 - y1));
    float d =
        float(-(x0 * (y1 * z2 - y2 * z1) + x1 * (y2 * z0 - y0 * z2) + x2 * (y0 * z1 - y1 * z0)));
    PlaneNormalize(a, b, c, d);
    FPlane[0] = a, FPlane[1] = b, FPlane[2] = c, FPlane[3] = d;
    FNormal = {a, b, c};
    FMin = FMax = FCorners[0];
    for (int i = 1; i < 4; ++i) widen(FMin, FMax, FCorners[i].x, FCorners[i].y, FCorners[i].z);
    VecMiddle(FMin, FMax, FCenter);
}

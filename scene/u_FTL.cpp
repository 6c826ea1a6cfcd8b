#include "scene/u_FTL.h"

#include "scene/u_TEA.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

ITextureSource* TextureSource = nullptr;
uint32_t LastTexture = NoLastTexture;

uint32_t LookupTexture(const std::string& Name) {
    // Without a texture source every name gives 0.
    return TextureSource ? TextureSource->GetTexture(Name) : 0;
}

// A name that fills its whole field has no terminating zero, so Size bounds the scan.
std::string FieldName(const char* Field, size_t Size) {
    size_t n = 0;
    while (n < Size && Field[n]) ++n;
    return std::string(Field, n);
}

namespace {

std::string upperAscii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

// Records are read straight from the stream's bytes at any offset, which needs an alignment of 1;
// copying them as raw bytes needs trivially copyable types.
static_assert(alignof(TModelVertex) == 1 && alignof(TModelFace) == 1 &&
              alignof(TTextureName) == 1 && alignof(TActionPoint) == 1);
static_assert(std::is_trivially_copyable_v<TModelVertex> &&
              std::is_trivially_copyable_v<TModelFace>);

// Reads up to n bytes into dst and zero-fills what lies beyond the end of the data.
void readZero(TBinReader& r, void* dst, size_t n) {
    size_t have = std::min(n, r.Remaining());
    r.Bytes(dst, have);
    if (have < n) std::memset(static_cast<uint8_t*>(dst) + have, 0, n - have);
}

// How many records of a section to keep: a negative count keeps none, and only records that
// at least begin inside the data are kept (the last one may be cut and reads as zeros).
int32_t keptCount(int32_t count, size_t recSize, const TBinReader& r) {
    if (count <= 0) return 0;
    // Rounds up to include a cut record: 10 bytes left and 4-byte records give 3, so a count of 5
    // becomes 3. This also keeps a huge count from causing a huge allocation.
    uint64_t present = (uint64_t(r.Remaining()) + recSize - 1) / recSize;
    return int32_t(std::min<uint64_t>(uint64_t(count), present));
}

// The file part of an in-memory record: the record itself, or the base that a group or a
// selection adds its list to.
template <class T> struct TFilePart { using Type = T; };
// The index list of a group or a selection is a vector in memory and no part of the file record,
// so only the base may be filled with raw bytes.
template <> struct TFilePart<TModelGroup> { using Type = TModelGroupRecord; };
template <> struct TFilePart<TModelSelection> { using Type = TModelSelectionRecord; };

template <class T> void readRecords(TBinReader& r, int32_t& count, std::vector<T>& out) {
    using R = typename TFilePart<T>::Type;
    // The kept count goes back through the reference, so the header agrees with the size of the
    // vector.
    count = keptCount(count, sizeof(R), r);
    if constexpr (std::is_same_v<R, T>) {
        // Plain records (byte-aligned, trivially copyable) lie back to back: the whole ones
        // are copied at once, a cut last one is zero-filled.
        const size_t whole = std::min(size_t(count), r.Remaining() / sizeof(T));
        const T* first = reinterpret_cast<const T*>(r.Here());
        out.assign(first, first + whole);
        r.Skip(whole * sizeof(T));
        if (whole < size_t(count)) {
            // At most one record can be cut, because keptCount admits none that begins beyond the
            // data.
            out.emplace_back();
            readZero(r, &out.back(), sizeof(T));
        }
    } else {
        out.resize(size_t(count));
        for (T& rec : out) readZero(r, static_cast<R*>(&rec), sizeof(R));
    }
}

void readIndexList(TBinReader& r, int32_t& count, std::vector<int32_t>& out) {
    count = keptCount(count, 4, r);
    out.resize(size_t(count));
    for (int32_t& v : out) {
        uint8_t b[4];
        readZero(r, b, 4);
        // Put together byte by byte as little-endian on any machine: 01 02 00 00 gives 513.
        // Unsigned shifts keep a high top byte from overflowing a signed int.
        v = int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 |
                    uint32_t(b[3]) << 24);
    }
}

// The bytes the records of a 3D header call for, from Start to the end of the last list;
// Indices: how many vertex indices the group and selection records call for.
uint64_t bytesCalledFor(uint64_t Start, const T3DHeader& H, uint64_t Indices) {
    auto n = [](int32_t Count) { return uint64_t(std::max(Count, 0)); };
    uint64_t need = Start + sizeof(T3DHeader) + n(H.VertexCount) * sizeof(TModelVertex) +
                    n(H.FaceCount) * sizeof(TModelFace) + n(H.TextureCount) * sizeof(TTextureName) +
                    n(H.GroupCount) * sizeof(TModelGroupRecord) +
                    n(H.ActionCount) * sizeof(TActionPoint) +
                    n(H.SelectionCount) * sizeof(TModelSelectionRecord);
    return need + Indices * 4;
}

std::string cutShort(size_t Have, uint64_t Need) {
    // Records the cut leaves out call for bytes of their own: Need is a lower bound.
    return "it is cut short: it holds " + std::to_string(Have) +
           " bytes, and its records call for at least " + std::to_string(Need);
}
} // namespace

void LoadFTL(TMemoryStream& Stream, T3DObject& Model, const std::string& FileName) {
    Model.FFileName = FileName;
    Model.Clear();
    TBinReader r(Stream);
    readZero(r, Model.FIdentity, 4);
    readZero(r, &Model.FVersion, 4);
    if (std::memcmp(Model.FIdentity, "FTL", 3) != 0)
        Model.FReadFault = "it does not begin with \"FTL\", so it is not a model";
    if (std::memcmp(Model.FIdentity, "FTL", 3) == 0) {
        constexpr size_t fixedPart = 4 + 4 + 512 + sizeof Model.FOffsets;
        if (r.Size() < fixedPart) Model.FReadFault = cutShort(r.Size(), fixedPart);
        readZero(r, Model.FBlock512, 512);
        readZero(r, Model.FOffsets, sizeof Model.FOffsets);
        const int32_t start = Model.FOffsets[0];
        if (start == -1 && Model.FReadFault.empty()) Model.FReadFault = "it holds no 3D data";
        if (start != -1) {
            // An offset outside the data finds only zeros there.
            r.Seek(start < 0 || size_t(start) > r.Size() ? r.Size() : size_t(start));
            T3DHeader& h = Model.FHeader;
            readZero(r, &h, sizeof h);
            const T3DHeader declared = h; // the reading below keeps the counts the bytes hold
            readRecords(r, h.VertexCount, Model.FVertices);
            readRecords(r, h.FaceCount, Model.FFaces);
            readRecords(r, h.TextureCount, Model.FTextures);
            readRecords(r, h.GroupCount, Model.FGroups);
            uint64_t indices = 0; // as the records call for them, before the bytes decide
            for (TModelGroup& g : Model.FGroups) {
                indices += uint64_t(std::max(g.IndexCount, 0));
                readIndexList(r, g.IndexCount, g.Indices);
            }
            readRecords(r, h.ActionCount, Model.FActions);
            readRecords(r, h.SelectionCount, Model.FSelections);
            for (TModelSelection& s : Model.FSelections) {
                indices += uint64_t(std::max(s.IndexCount, 0));
                readIndexList(r, s.IndexCount, s.Indices);
            }
            if (Model.FReadFault.empty() && start < 0)
                Model.FReadFault = "its 3D data would begin before its first byte";
            if (const uint64_t need =
                    bytesCalledFor(uint64_t(std::max(start, 0)), declared, indices);
                Model.FReadFault.empty() && need > r.Size())
                Model.FReadFault = cutShort(r.Size(), need);

            const uint32_t vc = uint32_t(h.VertexCount);
            for (const TModelFace& f : Model.FFaces)
                for (uint16_t v : f.VertexIndex)
                    if (v >= vc) {
                        Model.FLoaded = true; // so that Clear empties what was read
                        Model.Clear();
                        throw EFormatError("Invalid model data: a face names a missing vertex");
                    }
        }
    }
    Model.FLoaded = true;
}

T3DObject::T3DObject() {
    FBatches.reserve(512);
    SetScale(1.0f);
}

T3DObject::~T3DObject() {
    // The host is told while this object still exists. It may have no script or no model, so each
    // link is checked first.
    if (FAttached && FHostScript && FHostScript->FObj) FHostScript->FObj->ForgetAttachment(this);
    Clear();
}

void T3DObject::emptyGeometry() {
    FVertices = {};
    FWorkVertices = {};
    FFaces = {};
    FTextures = {};
    FGroups = {};
    FActions = {};
    FSelections = {};
    std::memset(FIdentity, 0, sizeof FIdentity);
    FVersion = 0;
    std::memset(FOffsets, 0, sizeof FOffsets);
    std::memset(&FHeader, 0, sizeof FHeader);
}

void T3DObject::Clear() {
    if (FLoaded) {
        FLoaded = false;
        if (FOffsets[0] != -1) emptyGeometry();
    }
    // The animation goes with the model whether or not geometry was loaded.
    FAnimation.reset();
    FAnimationFile.clear();
    FKeyFrameCount = 0;
    FAnimating = false;
    FCurrentFrame = -1;
    FBatches.clear();
    DetachAll();
    FMeshName.clear();
    FReadFault.clear();
}

// Multiplies the stored positions themselves, so a second call on the same load would scale them
// again.
void T3DObject::PrepareMesh() {
    if (FVertices.empty()) return;
    for (TModelVertex& v : FVertices) {
        v.Position.x *= WorldScale;
        v.Position.y *= WorldScale;
        v.Position.z *= WorldScale;
    }
    // Starts from a real vertex, not from zero, so the box of a model away from the origin does
    // not stretch to the origin.
    TVector3 lo = FVertices[0].Position, hi = lo;
    for (const TModelVertex& v : FVertices) {
        lo = {std::min(lo.x, v.Position.x), std::min(lo.y, v.Position.y),
              std::min(lo.z, v.Position.z)};
        hi = {std::max(hi.x, v.Position.x), std::max(hi.y, v.Position.y),
              std::max(hi.z, v.Position.z)};
    }
    // The centre is the middle of the bounding box, not the mean of the vertices: x from 2 to 6
    // gives 4 however the vertices are spread.
    VecMiddle(lo, hi, FCenter);
    ResetPose();
}

std::string T3DObject::TextureName(int Index) const {
    if (Index < 0 || size_t(Index) >= FTextures.size()) return {};
    return FieldName(FTextures[size_t(Index)].Name, sizeof(TTextureName));
}

// Name must be in upper case, as only the stored name is converted. The last match wins; with no
// match the first selection is returned, and an empty one when the model has none.
TModelSelection T3DObject::GetSelection(const std::string& Name) const {
    TModelSelection result{};
    if (!FSelections.empty()) result = FSelections[0];
    for (const TModelSelection& s : FSelections)
        if (upperAscii(FieldName(s.Name, sizeof s.Name)) == Name) result = s;
    return result;
}

// Falls back as GetSelection does, so the result does not show whether the name was found;
// FindAction tells that.
TActionPoint T3DObject::GetAction(const std::string& Name) const {
    TActionPoint result{};
    if (!FActions.empty()) result = FActions[0];
    for (const TActionPoint& a : FActions)
        if (upperAscii(FieldName(a.Name, sizeof a.Name)) == Name) result = a;
    return result;
}

// Returns the first match, where GetAction takes the last: for a name stored at 1 and 3 this gives
// 1 and GetAction the point at 3.
int32_t T3DObject::FindAction(const std::string& Name) const {
    for (size_t i = 0; i < FActions.size(); ++i)
        if (upperAscii(FieldName(FActions[i].Name, sizeof FActions[i].Name)) == Name)
            return int32_t(i);
    return -1;
}

// Each script object starts with an empty model of its own, so FObj is set from the beginning.
TScriptObjBase::TScriptObjBase() : FObj(std::make_unique<T3DObject>()) {}

TScriptObjBase::~TScriptObjBase() = default;

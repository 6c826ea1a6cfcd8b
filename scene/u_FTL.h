#pragma once
// FTL models: the file's records, the model object with its rest and posed geometry, its
// transforms, attachments and compiled draw batches.
//
// No Qt and no OpenGL here: reading, posing and compiling work without a display. Drawing
// (the Draw* members) lives in u_FTLDrawGL.cpp, which the scene library adds.
#include "archive/u_Stream.h"
#include "archive/u_UtilList.h"
#include "archive/u_UtilMath.h"
#include "scene/u_NameIndex.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Every position read from a model, level or animation file is multiplied by this.
inline constexpr float WorldScale = 1.0f / 128.0f;

// Render modes (FRenderMode).
inline constexpr uint8_t rmNone = 0;
inline constexpr uint8_t rmVertices = 1;
inline constexpr uint8_t rmWireframe = 2;
inline constexpr uint8_t rmTextured = 3;
inline constexpr uint8_t rmTexturedLines = 4;
inline constexpr uint8_t rmCompiled = 7;

// ---- file records, byte for byte ----
#pragma pack(push, 1)
struct TModelVertex {
    uint8_t FReserved[32];
    TVector3 Position;
    TVector3 Normal;
};

struct TModelFace {
    uint8_t FReserved0[16];
    uint16_t VertexIndex[3];
    int16_t TextureIndex; // -1: no texture
    float U[3];
    float V[3];
    uint8_t FReserved48[12];
    float Transparency; // 0: opaque
    uint8_t FReserved64[52];
};

struct TModelGroupRecord {
    char Name[256];
    int32_t Origin;
    int32_t IndexCount;
    uint8_t FIndicesSlot[4]; // the list's place in the file; the list lives beside it
    uint8_t FReserved[4];
};

struct TActionPoint {
    char Name[256];
    int32_t Vertex;
    uint8_t FReserved[8];
};

struct TModelSelectionRecord {
    char Name[64];
    int32_t IndexCount;
    uint8_t FIndicesSlot[4];
};

struct TTextureName {
    char Name[256];
};

// The 3D data's header: six counts, then bytes that are kept but not read.
struct T3DHeader {
    int32_t VertexCount;
    int32_t FaceCount;
    int32_t TextureCount;
    int32_t GroupCount;
    int32_t ActionCount;
    int32_t SelectionCount;
    uint8_t FReserved[260];
};
#pragma pack(pop)

static_assert(sizeof(TModelVertex) == 56 && offsetof(TModelVertex, Position) == 32 &&
              offsetof(TModelVertex, Normal) == 44);
static_assert(sizeof(TModelFace) == 116 && offsetof(TModelFace, VertexIndex) == 16 &&
              offsetof(TModelFace, TextureIndex) == 22 && offsetof(TModelFace, U) == 24 &&
              offsetof(TModelFace, V) == 36 && offsetof(TModelFace, Transparency) == 60);
static_assert(sizeof(TModelGroupRecord) == 272 && offsetof(TModelGroupRecord, Origin) == 256 &&
              offsetof(TModelGroupRecord, IndexCount) == 260);
static_assert(sizeof(TActionPoint) == 268 && offsetof(TActionPoint, Vertex) == 256);
static_assert(sizeof(TModelSelectionRecord) == 72 &&
              offsetof(TModelSelectionRecord, IndexCount) == 64);
static_assert(sizeof(TTextureName) == 256);
static_assert(sizeof(T3DHeader) == 284);

// A group or selection record with the vertex index list it owns. Copies carry the list.
struct TModelGroup : TModelGroupRecord {
    std::vector<int32_t> Indices;
};
struct TModelSelection : TModelSelectionRecord {
    std::vector<int32_t> Indices;
};

using TArrayVertex = std::vector<TModelVertex>;

// A name field cut at its first zero byte (at most Size characters).
std::string FieldName(const char* Field, size_t Size);

// ---- compiled draw batches ----
#pragma pack(push, 1)
struct TBatchVertex { // GL_T2F_V3F
    float U, V, X, Y, Z;
};
#pragma pack(pop)
static_assert(sizeof(TBatchVertex) == 20);

// One compiled draw batch of a model (three vertices per triangle) or of a room (indices).
struct TFaceArray {
    std::vector<TBatchVertex> FVertices;
    std::vector<uint16_t> FIndices;
    std::vector<uint32_t> FIndices32; // a room past 65,536 vertices: its batches' indices
    uint8_t FKind = 0; // 1 opaque quads, 2 transparent quads, 3 opaque triangles, 4 transparent
    float FTransparency = 0;
    int32_t FCount = 0;
    uint32_t FTexture = 0;
};

// Where model drawing and compiling get the OpenGL texture of a texture name. The texture
// cache installs itself; without one every texture is 0.
class ITextureSource {
public:
    virtual ~ITextureSource() = default;
    virtual uint32_t GetTexture(const std::string& Name) = 0;
};
extern ITextureSource* TextureSource;
uint32_t LookupTexture(const std::string& Name);

// The OpenGL texture last bound by model or room drawing; MaxInt forces the next bind.
inline constexpr uint32_t NoLastTexture = 0x7FFFFFFF;
extern uint32_t LastTexture;
// Drawing helpers shared by models and rooms (OpenGL, u_FTLDrawGL.cpp): binds X unless it is
// LastTexture; sets blend function and colour for a transparency (Compiled: the compiled
// model batches' factor for 1 <= t < 2).
void BindTexture(uint32_t X);
void ApplyTransparency(float T, bool Compiled);

class T3DObject;
class TScriptObjBase;
class TTEA_Animation;
class TArxTree;
class TModelCache;

// One model hung at an action point of a host model; owned by the host's FAttachments.
struct TObjetAttache {
    TObjetAttache() { FHostGroups.FDelta = 32; }
    T3DObject* FObject = nullptr;      // the attached model (not owned)
    TScriptObjBase* FScript = nullptr; // its script object (not owned)
    std::string FAttachedAction;
    int32_t FAttachedVertex = 0;
    std::string FHostAction;
    int32_t FHostVertex = 0;
    TIntegerSortedList FHostGroups; // host groups whose lists hold FHostVertex
};

class T3DObject {
public:
    T3DObject();
    ~T3DObject();
    T3DObject(const T3DObject&) = delete;
    T3DObject& operator=(const T3DObject&) = delete;

    // Empties the model: geometry, animation, batches, attachments, FMeshName.
    void Clear();
    // Rest positions into world units, FCenter, pose at rest.
    void PrepareMesh();
    // Copies of the last record whose upper-cased name equals Name; record 0 when none does
    // (a zeroed record when the model has none).
    TModelSelection GetSelection(const std::string& Name) const;
    TActionPoint GetAction(const std::string& Name) const;

    int32_t VertexCount() const { return FHeader.VertexCount; }
    int32_t FaceCount() const { return FHeader.FaceCount; }
    int32_t TextureCount() const { return FHeader.TextureCount; }
    int32_t GroupCount() const { return FHeader.GroupCount; }
    int32_t ActionCount() const { return FHeader.ActionCount; }
    int32_t SelectionCount() const { return FHeader.SelectionCount; }
    std::string TextureName(int Index) const;

    // Transforms.
    void ResetPose();
    void SetRotation(const TVector3& Angles);
    void SetTranslation(const TVector3& Translation);
    void SetScale(float Value);
    void ApplyRotation();
    void ApplyRotationAtPivot();
    void ApplyTranslation();
    void ApplyScale();
    void SetSelected(bool Value);
    void ComputeBoundingBox();
    int32_t FindAction(const std::string& Name) const;
    // Attachments of this model as host.
    void UpdateAttachmentVertices();
    void UpdateAttachmentGroups();
    void DetachAll();
    // Removes the attachments of Guest without posing it (a guest that is being freed).
    void ForgetAttachment(const T3DObject* Guest);

    // Tweaks (u_Tweak.cpp). Replaces the body part Part ("HEAD", "CHEST", "LEGGINGS", or
    // any selection name) by the same part of the tweak model FileName in the TWEAKS folder
    // beside the model's file; a tweak file that does not exist changes nothing. Cache (may
    // be none) keeps the tweak files read while a level loads. Returns the work done: the
    // bytes read and the vertices, faces and index entries copied or rebuilt.
    size_t Tweak(const std::string& Part, const std::string& FileName, TArxTree* Tree,
                 TModelCache* Cache);
    // Every texture whose file name (no folder, no extension, upper case) is OldName becomes
    // "GRAPH\obj3d\textures\" + NewName + ".bmp".
    void ReplaceTexture(const std::string& OldName, const std::string& NewName, TArxTree* Tree);

    // Animation table and playback (u_TEA.cpp).
    // FAnimations' value of Name (any case) := FileName; an empty FileName removes the name.
    void SetAnimation(const std::string& Name, const std::string& FileName);
    void ClearAnimations() { FAnimations.clear(); }
    // The names of the table in order, and the file stored under a name (empty: none).
    std::vector<std::string> AnimationNames() const;
    std::string AnimationFile(const std::string& Name) const;
    // Frees the animation, then reads FileName's TEA from the animation folders of Tree
    // (none found: no animation). Read failures pass to the caller, without an animation.
    void LoadAnimation(const std::string& FileName, TArxTree& Tree);
    // Switches playback; switching off returns the model to its static pose.
    void SetAnimating(bool Value);
    // Poses the model for Frame while playback is on.
    void Animate(int32_t Frame);
    // True when the next Animate may pose the model anew: playback is on, not paused (or a
    // single step is due), and the animation has frames and key frames.
    bool Playing() const;

    // Compiled batches from the current pose; sets rmCompiled.
    void Compile();
    void FreeBatches() { FBatches.clear(); }

    // Drawing, with the OpenGL context current (u_FTLDrawGL.cpp).
    void Draw(int32_t Frame);
    void DrawStatic();
    void DrawOpaque(int32_t Frame);
    void DrawTransparent();
    void DrawBoundingBox();

    // Fields.
    TValueList FAnimations; // name=value lines
    int32_t FKeyFrameCount = 0;
    std::vector<std::unique_ptr<TFaceArray>> FBatches;
    bool FSelected = false;
    TVector3 FBoxMin{}, FBoxMax{};
    TVector3 FBoxCorners[8]{};
    TMatrix4 FRotationMatrix{};
    TVector3 FAngles{};
    TVector3 FTranslation{};
    float FScale = 0;
    char FIdentity[4]{};
    float FVersion = 0;
    uint8_t FBlock512[512]{};
    int32_t FOffsets[6]{};
    T3DHeader FHeader{};
    std::vector<TModelVertex> FVertices;
    std::vector<TModelFace> FFaces;
    std::vector<TTextureName> FTextures;
    std::vector<TModelGroup> FGroups;
    std::vector<TActionPoint> FActions;
    std::vector<TModelSelection> FSelections;
    TVector3 FCenter{};
    bool FLoaded = false;
    std::string FFileName;
    // What the last read found amiss that leaves the model short of what its entry should
    // hold: it is not a model, it holds no 3D data, or it is cut short (the records beyond
    // its end read as zeros). Empty when the entry was read whole.
    std::string FReadFault;
    std::string FMeshName;
    bool FAnimating = false;
    std::unique_ptr<TTEA_Animation> FAnimation;
    std::string FAnimationFile;
    int32_t FCurrentFrame = -1;
    TArrayVertex FWorkVertices;
    bool FPaused = false, FStepOnce = false;
    float FOpacity = 1.0f;
    bool FRotated = false, FTranslated = false, FScaled = false;
    TVector3 FPivot{};
    uint8_t FRenderMode = rmNone;
    bool FLoadSounds = true;
    std::vector<std::unique_ptr<TObjetAttache>> FAttachments;
    bool FAttached = false;
    TScriptObjBase* FHostScript = nullptr;

private:
    void emptyGeometry();
    void poseFromRest();
};

// The part of a script object that the 3D scene reads: its model and its place. The script
// object derives from it.
class TScriptObjBase {
public:
    TScriptObjBase();
    virtual ~TScriptObjBase();
    TScriptObjBase(const TScriptObjBase&) = delete;
    TScriptObjBase& operator=(const TScriptObjBase&) = delete;

    std::unique_ptr<T3DObject> FObj; // the script's model (owned)
    TVector3 FPosition{};            // a level object's position
    TVector3 FAngles{};              // a level object's angles in degrees
};

// Reads an FTL entry from Stream into Model. Counts, offsets and lists are checked against the
// bytes present: records cut by the end of the data read as zeros, records wholly past it are
// left out (the header's counts say how many were kept). Faces naming vertices that the model
// does not have raise EFormatError and leave the model empty.
void LoadFTL(TMemoryStream& Stream, T3DObject& Model, const std::string& FileName);

// Hangs Guest's model at Host's model: GuestAction on the guest meets HostAction on the host.
// False (nothing attached) when either action point is missing or the two are the same object.
bool AttachModel(TScriptObjBase& Host, const std::string& HostAction, TScriptObjBase& Guest,
                 const std::string& GuestAction);
// Releases every attachment of every object before any of them is freed (a level's objects).
void DetachAllOf(const std::vector<TScriptObjBase*>& Objects);

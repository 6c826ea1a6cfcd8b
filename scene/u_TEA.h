#pragma once
// TEA animations of a model: the file's records, the loaded animation with its key frames,
// the reader, and the sound layer that key frames play their samples through.
//
// No Qt here. Playback itself (T3DObject::Animate and friends) lives in u_TEA.cpp too.
#include "archive/u_Stream.h"
#include "archive/u_UtilMath.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// ---- file records, byte for byte ----
#pragma pack(push, 1)
struct TTeaHeader {
    uint8_t FReserved0[20];
    int32_t Version; // below 2015: short key-frame records, else long ones
    uint8_t FReserved24[256];
    int32_t FrameCount;
    int32_t GroupCount;
    int32_t KeyFrameCount;
};

// Key-frame record before version 2015.
struct TTeaKeyFrameShort {
    int32_t Frame;
    int32_t Values[3];
    int32_t HasMove, HasOrientation, HasMorph;
    int32_t LastValue;
};

// Key-frame record from version 2015: 256 bytes after the second value.
struct TTeaKeyFrameLong {
    int32_t Frame;
    int32_t Value4;
    uint8_t FReserved8[256];
    int32_t Value264, Value268;
    int32_t HasMove, HasOrientation, HasMorph;
    int32_t LastValue;
};

struct TTeaGroupKey {
    uint8_t FReserved[12];
    TQuaternion Rotation;
    TVector3 Translate; // file units
    TVector3 Zoom;      // 0: no zoom; the scale is Zoom + 1
};
#pragma pack(pop)

static_assert(sizeof(TTeaHeader) == 292 && offsetof(TTeaHeader, Version) == 20 &&
              offsetof(TTeaHeader, FrameCount) == 280 && offsetof(TTeaHeader, GroupCount) == 284 &&
              offsetof(TTeaHeader, KeyFrameCount) == 288);
static_assert(sizeof(TTeaKeyFrameShort) == 32 && offsetof(TTeaKeyFrameShort, HasMove) == 16 &&
              offsetof(TTeaKeyFrameShort, LastValue) == 28);
static_assert(sizeof(TTeaKeyFrameLong) == 288 && offsetof(TTeaKeyFrameLong, Value264) == 264 &&
              offsetof(TTeaKeyFrameLong, HasMove) == 272 &&
              offsetof(TTeaKeyFrameLong, LastValue) == 284);
static_assert(sizeof(TTeaGroupKey) == 52 && offsetof(TTeaGroupKey, Rotation) == 12 &&
              offsetof(TTeaGroupKey, Translate) == 28 && offsetof(TTeaGroupKey, Zoom) == 40);

inline constexpr int32_t TeaLongRecordVersion = 2015;
inline constexpr size_t TeaMoveSize = 12, TeaOrientationSize = 24, TeaMorphSize = 16,
                        TeaSampleNameSize = 256;

// ---- the sound layer ----

// A sample handle of the sound layer; nullptr is none.
using TTeaSample = void*;

// What key frames need of the sound library. The viewer installs one over its sound library
// once that is running; without one, samples are not loaded and key frames are silent.
class ITeaSound {
public:
    virtual ~ITeaSound() = default;
    // A sample from a complete sound file in memory; nullptr when it cannot be loaded.
    virtual TTeaSample Load(const void* Data, size_t Size) = 0;
    // Plays on a free channel (-1) or on the given one; the channel, -1 on failure.
    virtual int Play(int Channel, TTeaSample Sample) = 0;
    virtual bool IsPlaying(int Channel) = 0;
    virtual void StopAll() = 0;
    virtual void Free(TTeaSample Sample) = 0;
};
extern ITeaSound* TeaSound;

// ---- the loaded animation ----

class TTeaKeyFrame {
public:
    explicit TTeaKeyFrame(int32_t GroupCount);
    ~TTeaKeyFrame();
    TTeaKeyFrame(const TTeaKeyFrame&) = delete;
    TTeaKeyFrame& operator=(const TTeaKeyFrame&) = delete;

    int32_t FFrame = 0;
    int32_t FValues[3]{}; // the record's values after the frame number, not interpreted
    int32_t FHasMove = 0, FHasOrientation = 0, FHasMorph = 0;
    int32_t FLastValue = 0;
    TVector3 FMove{}; // file units; zero when the block is absent
    uint8_t FOrientation[TeaOrientationSize]{};
    uint8_t FMorph[TeaMorphSize]{};
    std::vector<TTeaGroupKey> FGroupKeys;
    TTeaSample FSample = nullptr;
    int32_t FChannel = -1; // -1: never started
};

class TTEA_Animation {
public:
    TTEA_Animation() = default;
    ~TTEA_Animation() = default;
    TTEA_Animation(const TTEA_Animation&) = delete;
    TTEA_Animation& operator=(const TTEA_Animation&) = delete;

    int32_t FrameCount() const { return FHeader.FrameCount; }
    int32_t GroupCount() const { return FHeader.GroupCount; }

    TTeaHeader FHeader{};
    std::vector<std::unique_ptr<TTeaKeyFrame>> FKeyFrames;
};

// Reads a TEA entry (the whole stream, from its start). Counts and sizes are checked against
// the bytes present before anything is allocated for them: negative counts or sizes, and
// key frames, group records or samples cut by the end of the data, raise EFormatError.
// With LoadSounds and a sound layer installed, key-frame samples are loaded into it;
// otherwise their bytes are skipped.
std::unique_ptr<TTEA_Animation> LoadTEA(const TMemoryStream& Stream, bool LoadSounds);

// ---- loading from the archive tree ----

struct TTreeNode;
// Reads a node's bytes for LoadAnimation: LoadNodeData (decompressed). Tests replace it.
using TTeaNodeReader = std::function<void(TMemoryStream&, TTreeNode*)>;
extern TTeaNodeReader AnimationNodeReader;
// The folders LoadAnimation looks in, in order.
inline constexpr const char* TeaFolders[] = {"GRAPH\\obj3d\\anims\\FIX_Inter\\",
                                             "GRAPH\\obj3d\\anims\\NPC\\"};
// FileName with its extension replaced by ".tea" (added when it has none).
std::string TeaFileName(const std::string& FileName);

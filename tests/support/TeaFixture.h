#pragma once
// Writes TEA animations for tests and sample data: header counts, key frames with their
// moves, group keys and samples in, the bytes of the entry out.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TTeaFixtureGroupKey {
    float Rotation[4] = {1, 0, 0, 0}; // w, x, y, z
    float Translate[3] = {0, 0, 0};   // file units
    float Zoom[3] = {0, 0, 0};        // 0: no zoom
};

struct TTeaFixtureKeyFrame {
    int32_t Frame = 0;
    bool HasMove = false;
    float Move[3] = {0, 0, 0}; // file units
    bool HasOrientation = false, HasMorph = false;
    // Written as the block-present values instead of 1/0 when not -1 (e.g. 256).
    int32_t MoveField = -1;
    std::vector<TTeaFixtureGroupKey> Groups; // padded with identity keys to GroupCount
    bool HasSample = false;
    std::string Sample; // the sound file's bytes
};

struct TTeaFixture {
    int32_t Version = 2014;
    int32_t FrameCount = 0;
    int32_t GroupCount = 0;
    std::vector<TTeaFixtureKeyFrame> KeyFrames;
    int32_t KeyFrameCount = -1; // written instead of KeyFrames.size() when not -1
};

// Layout of what BuildTea writes.
inline constexpr size_t TeaFixtureHeaderSize = 292;
inline constexpr size_t TeaFixtureFrameCountAt = 280, TeaFixtureGroupCountAt = 284,
                        TeaFixtureKeyFrameCountAt = 288;
inline constexpr size_t TeaFixtureShortRecord = 32, TeaFixtureLongRecord = 288,
                        TeaFixtureGroupKeySize = 52;

std::string BuildTea(const TTeaFixture& Tea);

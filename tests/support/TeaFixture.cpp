/*
 * Serialises a TTeaFixture front to back into one string: a fixed header, then for each key frame
 * a record, its optional blocks, one key per group and the sample. Override fields let the written
 * counts and flags disagree with the data that follows.
 */
#include "tests/support/TeaFixture.h"
#include "tests/support/ByteWriter.h"

#include <cstring>

namespace {

void putFloats(std::string& Out, const float* V, int N) {
    for (int i = 0; i < N; ++i) PutF32(Out, V[i]);
}

} // namespace

std::string BuildTea(const TTeaFixture& Tea) {
    // 20 + 4 + 256 + 3 * 4 bytes make the 292 of TeaFixtureHeaderSize.
    std::string out(20, 'T');
    PutI32(out, Tea.Version);
    out.append(256, '\0');
    PutI32(out, Tea.FrameCount);
    PutI32(out, Tea.GroupCount);
    PutI32(out, Tea.KeyFrameCount != -1 ? Tea.KeyFrameCount : int32_t(Tea.KeyFrames.size()));
    for (const TTeaFixtureKeyFrame& k : Tea.KeyFrames) {
        const int32_t move = k.MoveField != -1 ? k.MoveField : int32_t(k.HasMove);
        PutI32(out, k.Frame);
        PutI32(out, 7); // values the reader keeps without reading them
        // Lengthens the record from 32 to 288 bytes.
        if (Tea.Version >= 2015) out.append(256, '\0');
        PutI32(out, 8);
        PutI32(out, 9);
        PutI32(out, move);
        PutI32(out, k.HasOrientation ? 1 : 0);
        PutI32(out, k.HasMorph ? 1 : 0);
        PutI32(out, 10);
        // Only the low byte decides: a MoveField of 256 is written as it is, but no move follows.
        if (move & 0xFF) putFloats(out, k.Move, 3);
        if (k.HasOrientation) out.append(24, 'o');
        if (k.HasMorph) out.append(16, 'm');
        for (int32_t g = 0; g < Tea.GroupCount; ++g) {
            const TTeaFixtureGroupKey key =
                size_t(g) < k.Groups.size() ? k.Groups[size_t(g)] : TTeaFixtureGroupKey{};
            // 12 + 16 + 12 + 12 bytes make the 52 of a group key.
            out.append(12, '\0');
            putFloats(out, key.Rotation, 4);
            putFloats(out, key.Translate, 3);
            putFloats(out, key.Zoom, 3);
        }
        if (k.HasSample) {
            PutI32(out, 0);
            out.append(256, '\0');
            PutI32(out, int32_t(k.Sample.size()));
            out += k.Sample;
        } else {
            // -1 stands in place of the sample's block.
            PutI32(out, -1);
        }
        PutI32(out, 0);
    }
    return out;
}

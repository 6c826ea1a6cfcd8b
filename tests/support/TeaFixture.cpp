#include "tests/support/TeaFixture.h"

#include <cstring>

namespace {

void put32(std::string& Out, uint32_t V) {
    for (int i = 0; i < 4; ++i) Out.push_back(char((V >> (8 * i)) & 0xFF));
}
void putI(std::string& Out, int32_t V) {
    put32(Out, uint32_t(V));
}
void putF(std::string& Out, float V) {
    uint32_t u;
    std::memcpy(&u, &V, 4);
    put32(Out, u);
}
void putFloats(std::string& Out, const float* V, int N) {
    for (int i = 0; i < N; ++i) putF(Out, V[i]);
}

} // namespace

std::string BuildTea(const TTeaFixture& Tea) {
    std::string out(20, 'T');
    putI(out, Tea.Version);
    out.append(256, '\0');
    putI(out, Tea.FrameCount);
    putI(out, Tea.GroupCount);
    putI(out, Tea.KeyFrameCount != -1 ? Tea.KeyFrameCount : int32_t(Tea.KeyFrames.size()));
    for (const TTeaFixtureKeyFrame& k : Tea.KeyFrames) {
        const int32_t move = k.MoveField != -1 ? k.MoveField : int32_t(k.HasMove);
        putI(out, k.Frame);
        putI(out, 7); // values the reader keeps without reading them
        if (Tea.Version >= 2015) out.append(256, '\0');
        putI(out, 8);
        putI(out, 9);
        putI(out, move);
        putI(out, k.HasOrientation ? 1 : 0);
        putI(out, k.HasMorph ? 1 : 0);
        putI(out, 10);
        if (move & 0xFF) putFloats(out, k.Move, 3);
        if (k.HasOrientation) out.append(24, 'o');
        if (k.HasMorph) out.append(16, 'm');
        for (int32_t g = 0; g < Tea.GroupCount; ++g) {
            const TTeaFixtureGroupKey key =
                size_t(g) < k.Groups.size() ? k.Groups[size_t(g)] : TTeaFixtureGroupKey{};
            out.append(12, '\0');
            putFloats(out, key.Rotation, 4);
            putFloats(out, key.Translate, 3);
            putFloats(out, key.Zoom, 3);
        }
        if (k.HasSample) {
            putI(out, 0);
            out.append(256, '\0');
            putI(out, int32_t(k.Sample.size()));
            out += k.Sample;
        } else {
            putI(out, -1);
        }
        putI(out, 0);
    }
    return out;
}

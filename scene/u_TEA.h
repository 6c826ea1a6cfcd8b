#pragma once
// TEA animations of a model. The reader and playback fill this in; until then a model never
// holds an animation.
#include <cstdint>

struct TTEA_Animation {
    int32_t FrameCount = 0;
};

/*
 * Stateless arithmetic that turns ticks, refresh rates and frame counts into the panel loop's
 * values.
 */
#include "scene/u_RenderLoop.h"

#include "archive/u_UtilMath.h"

uint32_t NextAnimTime(uint32_t AnimTime, uint32_t Elapsed) {
    // The 64-bit sum keeps its carry until it is halved.
    return uint32_t((uint64_t(AnimTime) + Elapsed) >> 1);
}

int32_t AnimFrame(uint32_t AnimTime) {
    return RoundSat(AnimTime * 0.041666666667);
}

double RefreshIntervalMs(double Hz) {
    return 1000.0 / (Hz > 0 ? Hz : 60.0);
}

std::string FpsCaption(const std::string& Base, int FrameCount) {
    return Base + " [" + std::to_string(FrameCount * 2) + " fps]";
}

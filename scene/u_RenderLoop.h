#pragma once
// The arithmetic of the render loop: the smoothed animation clock, frame numbers, the time
// between frames and the frame-rate caption.
#include <cstdint>
#include <string>

// The clock moves half-way from its value towards the elapsed time on every pass.
uint32_t NextAnimTime(uint32_t AnimTime, uint32_t Elapsed);
// The animation frame for a clock value (a little more than 24 frames a second).
int32_t AnimFrame(uint32_t AnimTime);
// Milliseconds between two frames on a screen refreshed Hz times a second (60 when the
// screen does not say, Hz 0 or less).
double RefreshIntervalMs(double Hz);
// Base + " [" + twice the passes of the last half second + " fps]".
std::string FpsCaption(const std::string& Base, int FrameCount);

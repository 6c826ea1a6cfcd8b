#pragma once
// The script fuzz targets' input: the first two bytes (low byte first) give the inherited
// script's length, cut to what follows them; the rest is the own script.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

// False (and nothing split) for an input shorter than the two length bytes.
inline bool SplitScriptInput(const uint8_t* Data, size_t Size, std::string& Inherited,
                             std::string& Own) {
    if (Size < 2) return false;
    const size_t split = std::min<size_t>(Size - 2, size_t(Data[0]) | size_t(Data[1]) << 8);
    Inherited.assign(reinterpret_cast<const char*>(Data) + 2, split);
    Own.assign(reinterpret_cast<const char*>(Data) + 2 + split, Size - 2 - split);
    return true;
}

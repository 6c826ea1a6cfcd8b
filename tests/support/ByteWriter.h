#pragma once
// Little-endian values appended to a byte string: what every fixture writer builds with.
#include <cstdint>
#include <cstring>
#include <string>

inline void Put16(std::string& S, uint16_t V) {
    S += char(V & 0xFF);
    S += char(V >> 8);
}
inline void Put32(std::string& S, uint32_t V) {
    for (int i = 0; i < 4; ++i) S += char((V >> (8 * i)) & 0xFF);
}
inline void PutI32(std::string& S, int32_t V) { Put32(S, uint32_t(V)); }
inline void PutF32(std::string& S, float V) {
    uint32_t u;
    std::memcpy(&u, &V, 4);
    Put32(S, u);
}

#pragma once
// Deterministic sample data for compression tests, benchmarks and fuzz seeds: the same seed
// gives the same bytes on every machine.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace SampleData {

// Bytes from a fixed pseudo-random generator.
std::vector<uint8_t> Random(size_t size, uint32_t seed = 1);
// English-like text: words of a small vocabulary, punctuation, line breaks, some numbers.
std::vector<uint8_t> Text(size_t size, uint32_t seed = 1);
// Structured binary data like a model file's: records of float positions, normals and
// texture coordinates on a smooth surface, each with a few 16-bit indices and flags.
std::vector<uint8_t> Vertices(size_t size, uint32_t seed = 1);
// Stretches of the above, runs of one byte and zeros, in turn.
std::vector<uint8_t> Mixed(size_t size, uint32_t seed = 1);
// Data like a level file's: an 8,520-byte header of mostly zeros with a few names and
// numbers, then sections of fixed-size records (20 to 100 bytes each) of float coordinates,
// small integers, flags, zero-padded names and long runs of zeros, many records repeated.
// Compresses about 15-25 to 1.
std::vector<uint8_t> Level(size_t size, uint32_t seed = 1);

} // namespace SampleData

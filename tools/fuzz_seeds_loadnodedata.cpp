// Writes the seed corpus of fuzz_loadnodedata into the folder given:
//   fuzz_seeds_loadnodedata <folder>
// Each seed: mode byte, offset, stored size, uncompressed size, then the data block.
#include "archive/PKCmp.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Low byte first, whatever the byte order of the machine.
void put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xFF);
}

// The sizes are written as given and not checked against the block, so a seed can claim more or
// less than it holds. The block starts at byte 13.
std::string seed(uint8_t mode, uint32_t offset, uint32_t size, uint32_t usize,
                 const std::string& block) {
    std::string s(1, char(mode));
    put32(s, offset);
    put32(s, size);
    put32(s, usize);
    return s + block;
}

// dict is the dictionary size in bytes; the seeds use 1024, 2048 and 4096.
std::string imploded(const std::string& plain, unsigned dict) {
    auto v = PKCmp::ImplodeBytes(reinterpret_cast<const uint8_t*>(plain.data()), plain.size(),
                                 PKCmp::CMP_BINARY, dict);
    return std::string(v.begin(), v.end());
}

} // namespace

int main(int argc, char** argv) {
    // Returns before any folder is made.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    std::filesystem::path dir(argv[1]);
    std::filesystem::create_directories(dir);
    std::string text;
    for (int i = 0; i < 60; ++i) text += "ON INIT { SET \xA7x " + std::to_string(i) + " }\r\n";
    const std::string zeros(3000, '\0');
    // In order: a correct record, one with an uncompressed size of 0, one with huge sizes, plain
    // text that was not imploded, another mode with a stored size of 0, an offset and size whose
    // sum passes 31 bits, and a short fixed block. The byte literals carry their length because
    // they begin with a zero, where a plain C string would end.
    const std::vector<std::string> seeds = {
        seed(0, 4, uint32_t(imploded(text, 4096).size()), uint32_t(text.size()),
             imploded(text, 4096)),
        seed(0, 4, uint32_t(imploded(text, 1024).size()), 0, imploded(text, 1024)),
        seed(1, 0, 0xFFFFFFFF, 0x7FFFFFFF, imploded(zeros, 2048)),
        seed(0, 4, uint32_t(text.size()), 0, text),
        seed(2, 0, 0, 100, imploded(text, 2048)),
        seed(0, 0x7FFFFFF0, 0x7FFFFFFF, 0x7FFFFFFF, std::string("\x00\x06", 2)),
        seed(1, 0, 8, 13, std::string("\x00\x04\x82\x24\x25\x8F\x80\x7F", 8)),
    };
    // The position in the list is the file name, seed0 to seed6, so a new seed belongs at the end
    // if the old names are to stay.
    for (size_t i = 0; i < seeds.size(); ++i) {
        std::ofstream out(dir / ("seed" + std::to_string(i)), std::ios::binary);
        out.write(seeds[i].data(), std::streamsize(seeds[i].size()));
    }
    std::printf("%zu seeds written to %s\n", seeds.size(), dir.c_str());
    return 0;
}

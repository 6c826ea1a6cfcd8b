// Writes the sample game folder: make_sample_game <folder>
// Prints the settings file to pass as VORKUL_CONFIG.
#include "tests/support/SampleGame.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    try {
        const TSampleGame game = WriteSampleGame(argv[1]);
        std::printf("%s\n", game.Settings.string().c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_sample_game: %s\n", e.what());
        return 1;
    }
    return 0;
}

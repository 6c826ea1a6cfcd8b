// Writes the seed inputs of the picture fuzz targets: picture_seeds FOLDER writes
// FOLDER/bmp, FOLDER/tga and FOLDER/jpeg.
#include "tests/support/PictureFixtures.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

// Uses each format name both as the subfolder and as the argument to PictureSeeds, and stops with
// 1 at the first failed write, leaving earlier files in place.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    size_t count = 0;
    for (const char* format : {"bmp", "tga", "jpeg"}) {
        const std::filesystem::path dir = std::filesystem::path(argv[1]) / format;
        // Creates missing parents too and accepts an existing folder, so a rerun works.
        std::filesystem::create_directories(dir);
        for (const TNamedBytes& seed : PictureSeeds(format)) {
            // Binary mode keeps newline bytes in the picture data untranslated.
            std::ofstream out(dir / seed.Name, std::ios::binary);
            out.write(reinterpret_cast<const char*>(seed.Data.data()),
                      std::streamsize(seed.Data.size()));
            // A failed open also shows up here.
            if (!out) {
                std::fprintf(stderr, "cannot write %s\n", (dir / seed.Name).c_str());
                return 1;
            }
            ++count;
        }
    }
    std::printf("wrote %zu seeds\n", count);
    return 0;
}

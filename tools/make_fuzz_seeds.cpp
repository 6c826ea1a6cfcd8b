// Writes seed inputs for the fuzz targets into a folder: make_fuzz_seeds <folder>.
#include "archive/u_Pak.h"
#include "tests/support/FtlFixture.h"
#include "tests/support/PakFixture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

static void put(const std::filesystem::path& dir, const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds <folder>\n");
        return 2;
    }
    std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir / "readpak");
    put(dir / "readpak", "simple.pak",
        BuildPak({{"GRAPH\\OBJ3D\\a.ftl", "abc"}, {"root.txt", "r"}, {"A\\B\\C\\d.bmp", "BM"}},
                 DefaultPakKey));
    TPakBuilder b;
    int32_t off = b.AddData("data");
    b.Dir("..\\up\\", 1);
    b.File("x", off, 0, 0, 4);
    b.Dir("Empty\\", 0);
    b.Dir("", 2);
    b.File("y.doc", off, 1, 9, 4);
    b.File("z", off, 0, 0, 4);
    put(dir / "readpak", "odd.pak", b.Build(DefaultPakKey));
    put(dir / "readpak", "huge.pak", b.Build(DefaultPakKey, 0x7FFFFFFF));
    std::filesystem::create_directories(dir / "ftl");
    int n = 0;
    for (const TSampleFile& f : SampleModels())
        if (f.Path.size() > 4 && f.Path.substr(f.Path.size() - 4) == ".FTL")
            put(dir / "ftl", "sample" + std::to_string(n++) + ".ftl", f.Bytes);
    const std::string grid = BuildFtl(GridModel(4, 3, 2, 3));
    put(dir / "ftl", "grid.ftl", grid);
    put(dir / "ftl", "cut.ftl", grid.substr(0, grid.size() / 2));
    std::printf("seeds written to %s\n", argv[1]);
    return 0;
}

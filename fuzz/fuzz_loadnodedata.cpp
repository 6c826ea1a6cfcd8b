// LoadNodeData on a hostile file record: the input gives the record's offset, stored size,
// uncompressed size and the archive's data block.
//   byte 0       mode: bit 0 set keeps offset and size inside the data block (so that the
//                bytes reach the codec); bit 1 writes the data as a loose copy instead
//   bytes 1-12   offset, stored size, uncompressed size (32-bit little-endian)
//   the rest     the data block at offset 4
#include "archive/u_Pak.h"
#include "archive/u_PakRead.h"
#include "tests/support/PakFixture.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

struct TFuzzEnv {
    std::filesystem::path Dir, Pak, Loose;
    TArxTree Tree;
    TTreeNode* Node = nullptr;
    TFuzzEnv() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "vorkul-fuzz-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        Dir = tmpl;
        Pak = Dir / "fuzz.pak";
        Loose = Dir / "game" / "f" / "E.BIN";
        std::filesystem::create_directories(Loose.parent_path());
        ArxDir = (Dir / "game").string() + "/";
        TTreeNode* folder = Tree.Add(nullptr, "F");
        Node = Tree.Add(folder, "e.bin", std::make_unique<TArxNode>());
        Node->Data->FPakFile = Pak.string();
    }
    ~TFuzzEnv() {
        std::error_code ec;
        std::filesystem::remove_all(Dir, ec);
    }
};

uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void writeFile(const std::filesystem::path& P, const std::string& Bytes) {
    std::FILE* f = std::fopen(P.c_str(), "wb");
    if (!f) std::abort();
    if (!Bytes.empty() && std::fwrite(Bytes.data(), 1, Bytes.size(), f) != Bytes.size())
        std::abort();
    std::fclose(f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TFuzzEnv env;
    if (size < 13) return 0;
    const uint8_t mode = data[0];
    uint32_t offset = le32(data + 1), stored = le32(data + 5), usize = le32(data + 9);
    const std::string block(reinterpret_cast<const char*>(data + 13), size - 13);
    if (mode & 1) {
        offset = 4 + offset % uint32_t(block.size() + 1);
        stored %= uint32_t(block.size() + 4 - offset + 1);
    }

    TPakBuilder b;
    b.AddData(block);
    b.Dir("F\\", 1);
    b.File("e.bin", int32_t(offset), 1, int32_t(usize), int32_t(stored));
    writeFile(env.Pak, b.Build(DefaultPakKey));
    std::error_code ec;
    if (mode & 2)
        writeFile(env.Loose, block);
    else
        std::filesystem::remove(env.Loose, ec);

    TArxNode& a = *env.Node->Data;
    a.FOffset = int32_t(offset);
    a.FSize = int32_t(stored);
    a.FUSize = int32_t(usize);
    TMemoryStream dest;
    try {
        LoadNodeData(dest, env.Node);
    } catch (const EStreamError&) {
        return 0; // the record reaches past the archive
    }
    // Nothing larger than the stored bytes can decode to, or than a believable recorded size.
    const uint64_t source = (mode & 2) ? block.size() : stored;
    const uint64_t bound = MaxExplodedSize(source);
    const uint64_t believed = int32_t(usize) > 0 && usize <= bound ? usize : 0;
    if (uint64_t(dest.Size()) > std::max({source, bound, believed}) || dest.Position() != 0)
        __builtin_trap();
    return 0;
}

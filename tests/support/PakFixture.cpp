/*
 * Lays out .pak archives in memory: a 4-byte offset, the data blocks, the table's size and the
 * table itself, enciphered last. AddData, Dir and File only append to two growing strings, one for
 * data and one for the table, so their calls may interleave and each string keeps its own call
 * order. BuildPak drives the builder from plain entry paths.
 */
#include "tests/support/PakFixture.h"

#include "archive/u_Pak.h"
#include "tests/support/ByteWriter.h"

#include <map>

const char* const TestPakKey =
    "TESTKEY0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ012345678"
    "9ABCDEFGHIJKLMNOPQRSTUVWXYZ012";

int32_t TPakBuilder::AddData(const std::string& Bytes) {
    // The 4 is the header that Build puts before the data: blocks of 10 and 6 bytes get offsets 4
    // and 14, and the header then holds 20, where the table's size field starts.
    int32_t offset = int32_t(4 + FData.size());
    FData += Bytes;
    return offset;
}

void TPakBuilder::Dir(const std::string& Name, int32_t Count) {
    FTable += Name;
    FTable += '\0';
    Put32(FTable, uint32_t(Count));
}

void TPakBuilder::File(const std::string& Name, int32_t Offset, int32_t Flags, int32_t USize,
                       int32_t Size) {
    FTable += Name;
    FTable += '\0';
    Put32(FTable, uint32_t(Offset));
    Put32(FTable, uint32_t(Flags));
    Put32(FTable, uint32_t(USize));
    Put32(FTable, uint32_t(Size));
}

void TPakBuilder::RawTable(const std::string& Bytes) { FTable += Bytes; }

std::string TPakBuilder::Build(const std::string& Key, int64_t TableSize) const {
    std::string out;
    Put32(out, uint32_t(4 + FData.size()));
    out += FData;
    // A negative TableSize means the real size; zero already counts as an override.
    Put32(out, uint32_t(TableSize >= 0 ? uint64_t(TableSize) : FTable.size()));
    // CipherTable works in place, so it gets a copy and FTable stays plain for another Build.
    std::string table = FTable;
    CipherTable(reinterpret_cast<uint8_t*>(table.data()), table.size(), Key);
    out += table;
    return out;
}

std::string BuildPak(const std::vector<TPakFixtureEntry>& Entries, const std::string& Key) {
    TPakBuilder b;
    std::vector<std::string> order;
    std::map<std::string, std::vector<size_t>> byDir;
    std::vector<int32_t> offsets(Entries.size());
    for (size_t i = 0; i < Entries.size(); ++i) {
        const auto& e = Entries[i];
        size_t bs = e.Path.rfind('\\');
        // The folder keeps its trailing backslash: "A\B\x.bmp" splits into "A\B\" and, in the
        // second loop, "x.bmp".
        std::string dir = bs == std::string::npos ? std::string() : e.Path.substr(0, bs + 1);
        if (!byDir.count(dir)) order.push_back(dir);
        byDir[dir].push_back(i);
        offsets[i] = b.AddData(e.Bytes);
    }
    for (const auto& dir : order) {
        const auto& list = byDir[dir];
        b.Dir(dir, int32_t(list.size()));
        for (size_t i : list) {
            const auto& e = Entries[i];
            size_t bs = e.Path.rfind('\\');
            b.File(bs == std::string::npos ? e.Path : e.Path.substr(bs + 1), offsets[i], e.Flags,
                   e.USize, int32_t(e.Bytes.size()));
        }
    }
    return b.Build(Key);
}

std::string DeepFolderPath(int Levels) {
    std::string path;
    path.reserve(size_t(Levels) * 2);
    for (int i = 0; i < Levels; ++i) path += i ? "\\a" : "a";
    return path;
}

std::string BuildDeepPak(int Levels, const std::string& Key) {
    return BuildPak({{DeepFolderPath(Levels) + "\\deep.txt", "bottom"}}, Key);
}

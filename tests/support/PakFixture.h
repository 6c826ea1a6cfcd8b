#pragma once
// Writes .pak archives for tests and sample data: a high-level form from entry paths, and a
// record-by-record builder for hostile tables.
#include <cstdint>
#include <string>
#include <vector>

struct TPakFixtureEntry {
    std::string Path;  // entry path with backslashes, e.g. "GRAPH\\x.bmp"
    std::string Bytes; // stored bytes (already imploded when the entry should be)
    int32_t Flags = 0;
    int32_t USize = 0;
};

// The test key used where a fixture should not depend on the real one.
extern const char* const TestPakKey;

// An archive holding the entries: one directory record per folder, in order of first
// appearance, data blocks in entry order.
std::string BuildPak(const std::vector<TPakFixtureEntry>& Entries, const std::string& Key);

// Levels folders named "a", one inside the other: "a\a\...\a" (no trailing backslash).
std::string DeepFolderPath(int Levels);
// An archive whose one entry, deep.txt ("bottom"), lies Levels folders deep.
std::string BuildDeepPak(int Levels, const std::string& Key);

// Record-by-record table builder; Build lays out header, data and enciphered table.
class TPakBuilder {
public:
    // Appends a data block; returns its absolute offset in the archive.
    int32_t AddData(const std::string& Bytes);
    void Dir(const std::string& Name, int32_t Count);
    void File(const std::string& Name, int32_t Offset, int32_t Flags, int32_t USize, int32_t Size);
    void RawTable(const std::string& Bytes); // table bytes as they are (before ciphering)
    // TableSize overrides the S field when >= 0 (the table itself stays as built).
    std::string Build(const std::string& Key, int64_t TableSize = -1) const;

private:
    std::string FData;  // after the 4-byte header
    std::string FTable; // plain table
};

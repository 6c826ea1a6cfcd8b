#pragma once
// Shared set-up of the entry reader and pak writer tests: a temporary game folder, the test
// table key through a settings file, and helpers between streams and strings.
#include "archive/u_Pak.h"
#include "archive/u_PakRead.h"
#include "archive/u_PakWriter.h"
#include "tests/support/PakFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

inline TMemoryStream StreamOf(const std::string& Bytes) {
    TMemoryStream s;
    s.WriteString(Bytes);
    s.SetPosition(0);
    return s;
}

inline std::string StrOf(const TMemoryStream& S) {
    return std::string(reinterpret_cast<const char*>(S.Memory()), size_t(S.Size()));
}

inline std::string Imploded(const std::string& Plain) {
    TMemoryStream src = StreamOf(Plain), dst;
    Implode(src, dst);
    return StrOf(dst);
}

inline std::string FileBytes(const std::filesystem::path& P) {
    std::ifstream in(P, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Bytes that repeat with some variety, so that they implode to much less but not to nothing.
inline std::string SampleText(size_t Size, unsigned Seed = 1) {
    std::string s;
    s.reserve(Size);
    uint32_t x = Seed * 2654435761u + 1;
    while (s.size() < Size) {
        x = x * 1103515245u + 12345u;
        s += "word" + std::to_string((x >> 16) % 97) + (x & 0x100 ? " " : "\r\n");
    }
    s.resize(Size);
    return s;
}

// The table key of these tests: not the game's, and 118 characters as the setting must be.
inline const std::string& TestKey() {
    static const std::string key = std::string(TestPakKey).substr(0, 118);
    return key;
}

class TPakTestEnv : public ::testing::Test {
protected:
    void SetUp() override {
        auto ini = Temp.Write("vorkul.ini", "[Pak]\nKey=" + TestKey() + "\n");
        setenv("VORKUL_CONFIG", ini.c_str(), 1);
        std::filesystem::create_directories(Temp.Path() / "game");
        PakKey.clear();
        SetupPakKey();
        PathIndex.Reset();
        ArxDir = Game();
        PakWriterFailAfter = -1;
        PakWriterFailBackup = 0;
    }
    void TearDown() override {
        Tree.Clear();
        PathIndex.Reset();
        ArxDir.clear();
        PakKey.clear();
        PakWriterFailAfter = -1;
        PakWriterFailBackup = 0;
        unsetenv("VORKUL_CONFIG");
    }

    std::string Game() const { return Temp.Dir() + "game/"; }
    // Writes an archive (entries in the test key) below the game folder; returns its path.
    std::string WritePak(const std::string& Name, const std::vector<TPakFixtureEntry>& Entries) {
        return Temp.Write("game/" + Name, BuildPak(Entries, TestKey())).string();
    }
    // Reads just this archive into Tree.
    void Load(const std::string& PakFile) {
        PathIndex.Reset();
        LoadPaks(Game(), Tree, {PakFile});
    }
    TTreeNode* Node(const std::string& Path) { return FindNodeExact(Tree, Path); }
    std::string Read(const std::string& Path) {
        TTreeNode* n = Node(Path);
        EXPECT_NE(n, nullptr) << Path;
        TMemoryStream s;
        LoadNodeData(s, n);
        return StrOf(s);
    }
    // Every file entry of an archive, decompressed, by entry path.
    std::map<std::string, std::string> Contents(const std::string& PakFile) {
        Load(PakFile);
        std::map<std::string, std::string> all;
        collect(Tree.Roots(), all);
        return all;
    }

    TTempDir Temp;
    TArxTree Tree;

private:
    void collect(const TNodeList& List,
                 std::map<std::string, std::string>& All) {
        for (const auto& n : List) {
            if (n->IsFolder()) {
                collect(n->Children, All);
                continue;
            }
            TMemoryStream s;
            LoadNodeData(s, n);
            All[GetNodePath(n)] = StrOf(s);
        }
    }
};

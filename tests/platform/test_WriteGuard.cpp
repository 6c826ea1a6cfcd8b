// The write path guard over a run of many writes: folders read once, names matched without
// regard to case (also names the run itself made), and nothing written outside the base.
#include "platform/Files.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {
// What an extraction does for one entry: guard, make the folders, write, note the file.
std::optional<fs::path> writeEntry(const std::string& base, const std::string& entry,
                                   TFolderListings* listings) {
    const auto file = GuardedPath(base, entry, listings);
    if (!file) return file;
    CreateParentFolders(*file, listings);
    std::ofstream(*file) << entry;
    if (listings) listings->Added(*file, false);
    return file;
}
} // namespace

// 3,000 new names in three folders: each folder is read from disk once, not once per name.
TEST(WriteGuard, EachFolderIsReadOnceForARunOfWrites) {
    TTempDir base;
    base.Write("Graph/Old.TXT", "on disk before");
    TFolderListings listings;
    for (int i = 0; i < 1000; ++i)
        for (const char* folder : {"GRAPH\\levels\\", "sfx\\", ""}) {
            const std::string entry = folder + std::to_string(i) + ".dat";
            ASSERT_TRUE(writeEntry(base.Dir(), entry, &listings)) << entry;
        }
    EXPECT_EQ(listings.Reads(), 4u); // the base, Graph, Graph/levels and sfx
    EXPECT_TRUE(fs::exists(base.Path() / "Graph/levels/999.dat"));
    EXPECT_TRUE(fs::exists(base.Path() / "sfx/999.dat"));
    EXPECT_FALSE(fs::exists(base.Path() / "GRAPH"));
}

// The same answers with and without the listings, in the order an extraction writes.
TEST(WriteGuard, ListingsMatchNamesAsTheDiskDoes) {
    for (const bool listed : {false, true}) {
        TTempDir base, outside;
        base.Write("Graph/Abc.TXT", "x");
        base.Write("data/a.txt", "x");
        base.Write("data/A.txt", "x");
        fs::create_directories(base.Path() / "Maps");
        std::ofstream(base.Path() / "maps") << "a file named like the folder";
        fs::create_directory_symlink(outside.Path(), base.Path() / "out");
        TFolderListings listings;
        TFolderListings* l = listed ? &listings : nullptr;
        const struct {
            const char* Entry;
            const char* Written; // below the base; none: refused
        } cases[] = {
            {"graph\\abc.txt", "Graph/Abc.TXT"}, // existing names of any case are reused
            {"GRAPH\\new.txt", "Graph/new.txt"},
            {"data\\a.TXT", "data/A.txt"}, // no exact match: the first name in byte order
            {"data\\a.txt", "data/a.txt"}, // an exact match wins
            {"MAPS\\m.bmp", "Maps/m.bmp"}, // a folder is wanted, not the file "maps"
            {"sfx\\Tone.wav", "sfx/Tone.wav"},
            {"SFX\\TONE.WAV", "sfx/Tone.wav"}, // names this run made are matched too
            {"Sfx\\Deep\\x.wav", "sfx/Deep/x.wav"},
            {"SFX\\deep\\X.WAV", "sfx/Deep/x.wav"},
            {"..\\evil.txt", nullptr},
            {"x\\..\\..\\evil.txt", nullptr},
            {"a:b\\evil.txt", nullptr},
            {"out\\evil.txt", nullptr}, // a link that leads out of the base
            {"OUT\\inside.txt", "OUT/inside.txt"}, // links are not matched by case: a new folder
        };
        for (const auto& c : cases) {
            const auto file = writeEntry(base.Dir(), c.Entry, l);
            if (!c.Written) {
                EXPECT_FALSE(file) << c.Entry << " listed " << listed;
                continue;
            }
            ASSERT_TRUE(file) << c.Entry << " listed " << listed;
            EXPECT_EQ(fs::relative(*file, base.Path()), fs::path(c.Written))
                << c.Entry << " listed " << listed;
        }
        EXPECT_TRUE(fs::is_empty(outside.Path()));
        EXPECT_FALSE(fs::exists(base.Path() / "SFX"));
    }
}

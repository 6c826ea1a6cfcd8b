#pragma once
// A small game folder for trying the viewer and for its tests: Arx.exe, cfg.ini, two
// archives and loose files, and a settings file that points the viewer at it.
#include <filesystem>
#include <string>
#include <vector>

struct TSampleGame {
    std::filesystem::path Folder;   // the game folder
    std::filesystem::path Settings; // [Game] Folder and [Pak] Key, for VORKUL_CONFIG
    std::string Key;                // the key of its archives' tables
};

// Writes the sample into Folder (made when missing); the settings file is Folder/vorkul.ini.
TSampleGame WriteSampleGame(const std::filesystem::path& Folder);

// A game folder with one archive of Entries files spread over nested folders (for timing
// the start-up).
TSampleGame WriteLargeGame(const std::filesystem::path& Folder, int Entries);

// Entry paths of the sample that its tests look at.
namespace SampleEntry {
extern const char* const Tone;       // a WAV sound
extern const char* const Overridden; // an archive entry with a loose copy (other case)
extern const char* const LooseOnly;  // a file found only on disk
extern const char* const Script;     // a script
extern const char* const Hidden;     // a ".doc" entry the tree leaves out
extern const char* const Player;     // characters' scripts that "Teleport to" jumps to
extern const char* const Carlo;
extern const char* const Pog;
extern const char* const LevelDlf; // the sample level's files
extern const char* const LevelFts;
} // namespace SampleEntry

// The language from the game's cfg.ini, the caption's version and the sound library's
// version test.
#include "platform/qt/SoundLib.h"
#include "shell/u_Main.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

TEST(Language, FromCfgIniWithoutFirstAndLastCharacter) {
    const std::pair<const char*, const char*> cases[] = {
        {"[LANGUAGE]\r\nstring=\"english\"\r\n", "english"},
        {"[language]\nSTRING=\"deutsch\"\n", "deutsch"}, // names compare without case
        {"[LANGUAGE]\nstring=  'francais'  \n", "francais"},
        {"[LANGUAGE]\nstring=\"x\"\n", "x"}, // three characters: one left
        {"[LANGUAGE]\nstring=ab\n", ""},     // two characters: empty
        {"[LANGUAGE]\nstring=\n", ""},
        {"[LANGUAGE]\nother=\"english\"\n", ""}, // no key
        {"[VIDEO]\nstring=\"english\"\n", ""},   // no section
        {"", ""},
    };
    for (const auto& [text, language] : cases) {
        TTempDir game;
        game.Write("cfg.ini", text);
        EXPECT_EQ(ReadGameLanguage(game.Dir()), language) << text;
    }
    TTempDir noFile;
    EXPECT_EQ(ReadGameLanguage(noFile.Dir()), "");
    TTempDir otherCase; // the file name on disk in another case
    otherCase.Write("CFG.INI", "[LANGUAGE]\nstring=\"italiano\"\n");
    EXPECT_EQ(ReadGameLanguage(otherCase.Dir()), "italiano");
    // No game folder: a cfg.ini in the current folder is not the game's.
    const fs::path oldCwd = fs::current_path();
    fs::current_path(otherCase.Path());
    EXPECT_EQ(ReadGameLanguage(""), "");
    fs::current_path(oldCwd);
}

TEST(Caption, TitleAndThisBuildsVersion) {
    EXPECT_EQ(GetVersionString(), "0.5.0.8");
    EXPECT_EQ(MainCaption(), "Vorkul Viewer for Arx Fatalis. 0.5.0.8");
}

// 2.6.0 is the first library with the music length and position the WAV player asks for.
TEST(SoundVersion, OlderThanTwoSixZeroFails) {
    const std::pair<TSoundVersion, bool> cases[] = {
        {{2, 6, 0}, true},   {{2, 6, 2}, true},    {{2, 7, 0}, true},  {{3, 0, 0}, true},
        {{2, 5, 9}, false},  {{2, 0, 0}, false},   {{2, 0, 4}, false}, {{1, 99, 99}, false},
        {{1, 2, 12}, false}, {{0, 0, 0}, false},
    };
    for (const auto& [v, ok] : cases) EXPECT_EQ(SoundVersionOk(v), ok) << SoundVersionText(v);
    EXPECT_EQ(SoundVersionMessage({2, 0, 4}),
              "Error: You are using SDL_mixer version 2.0.4.  You should be using version 2.6.0");
    EXPECT_TRUE(SoundVersionOk(SoundGetVersion()));
}

// The language from the game's cfg.ini, the caption's version and the sound library's
// version test.
#include "platform/qt/SoundLib.h"
#include "shell/u_Main.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <regex>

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
}

TEST(Caption, TitleAndFourNumberVersion) {
    EXPECT_TRUE(std::regex_match(GetVersionString(), std::regex(R"(\d+\.\d+\.\d+\.\d+)")))
        << GetVersionString();
    EXPECT_EQ(MainCaption(), "Vorkul Viewer for Arx Fatalis. " + GetVersionString());
}

TEST(SoundVersion, OlderThanTwoZeroZeroFails) {
    const std::pair<TSoundVersion, bool> cases[] = {
        {{2, 0, 0}, true},   {{2, 6, 2}, true},    {{3, 0, 0}, true},
        {{1, 2, 12}, false}, {{1, 99, 99}, false}, {{0, 0, 0}, false},
    };
    for (const auto& [v, ok] : cases) EXPECT_EQ(SoundVersionOk(v), ok) << SoundVersionText(v);
    EXPECT_EQ(SoundVersionMessage({1, 2, 12}),
              "Error: You are using SDL_mixer version 1.2.12.  You should be using version 2.0.0");
    EXPECT_TRUE(SoundVersionOk(SoundGetVersion()));
}

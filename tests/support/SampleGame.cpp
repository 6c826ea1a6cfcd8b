#include "tests/support/SampleGame.h"

#include "platform/Files.h"
#include "tests/support/PakFixture.h"
#include "tests/support/WavFixture.h"

#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace SampleEntry {
const char* const Tone = "SFX\\tone_a4.wav";
const char* const Overridden = "GRAPH\\interface\\misc\\notice.txt";
const char* const LooseOnly = "Save\\readme_loose.txt";
const char* const Script = "GRAPH\\obj3d\\interactive\\NPC\\goblin_base\\goblin_base.asl";
const char* const Hidden = "GRAPH\\interface\\misc\\design.doc";
} // namespace SampleEntry

namespace {
// The demo's key: the sample's archives need the setting, as the demo's do.
const char* const SampleKey =
    "NSIARKPRQPHBTE50GRIH3AYXJP2AMF3FCEYAVQO5QGA0JGIIH2AYXKVOA1VOGGU5GSQKKYEOIAQG1XRX0J4F5OE"
    "AEFI4DD3LL45VJTVOA1VOGGUKE50GRI";

void writeFile(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

void writeSettings(TSampleGame& game) {
    game.Settings = game.Folder / "vorkul.ini";
    writeFile(game.Settings, "[Game]\nFolder=" + fs::absolute(game.Folder).string() +
                                 "\n[Pak]\nKey=" + game.Key + "\n");
}

std::string script(const std::string& name) {
    return "ON INIT {\r\n  SET_NAME \"" + name +
           "\"\r\n  ACCEPT\r\n}\r\n"
           "ON MAIN {\r\n  ACCEPT\r\n}\r\n";
}
} // namespace

TSampleGame WriteSampleGame(const fs::path& Folder) {
    TSampleGame game;
    game.Folder = Folder;
    game.Key = SampleKey;
    fs::create_directories(Folder);
    writeFile(Folder / "Arx.exe", "MZ sample game marker\n");
    writeFile(Folder / "cfg.ini", "[LANGUAGE]\r\nstring=\"english\"\r\n[VIDEO]\r\n"
                                  "resolution=640x480\r\n");

    const std::vector<TPakFixtureEntry> data = {
        {"GRAPH\\interface\\misc\\notice.txt", "Notice as the archive holds it.\r\n"},
        {SampleEntry::Hidden, "a design note the tree leaves out"},
        {"GRAPH\\interface\\misc\\Alpha.txt", "first of two names equal but for case\r\n"},
        {"GRAPH\\interface\\misc\\ALPHA.txt", "second of two names equal but for case\r\n"},
        {SampleEntry::Script, script("goblin")},
        {"GRAPH\\obj3d\\interactive\\NPC\\human_base\\human_base.asl", script("human")},
        {SampleEntry::Tone, BuildWav(ToneSamples(440.0, 1500))},
        {"SFX\\AMBIANCE\\amb_low_hum.wav", BuildWav(ToneSamples(110.0, 3000, 22050, 0.3))},
        {"SPEECH\\english\\hello.wav", BuildWav(ToneSamples(660.0, 400))},
    };
    writeFile(Folder / "data.pak", BuildPak(data, game.Key));

    const std::vector<TPakFixtureEntry> data2 = {
        // Folder names in another case join the folders of the first archive.
        {"graph\\Interface\\misc\\extra.txt", "from the second archive\r\n"},
        {"LOCALISATION\\utext_english.ini", "[system_menus]\r\nstring=\"Menus\"\r\n"},
        {"SFX\\beep_short.wav", BuildWav(ToneSamples(880.0, 250))},
    };
    writeFile(Folder / "data2.pak", BuildPak(data2, game.Key));

    // Loose files: one overrides an archive entry (in another case on disk), one is only here.
    writeFile(Folder / "graph" / "Interface" / "misc" / "NOTICE.TXT",
              "Notice as the user changed it.\r\n");
    writeFile(Folder / "Save" / "readme_loose.txt", "found only in the game folder\r\n");

    writeSettings(game);
    return game;
}

TSampleGame WriteLargeGame(const fs::path& Folder, int Entries) {
    TSampleGame game;
    game.Folder = Folder;
    game.Key = SampleKey;
    fs::create_directories(Folder);
    writeFile(Folder / "Arx.exe", "MZ\n");
    std::vector<TPakFixtureEntry> entries;
    entries.reserve(size_t(Entries));
    // Names in descending order, so the tree has real sorting to do.
    for (int i = Entries - 1; i >= 0; --i) {
        const std::string a = "dir" + std::to_string(i % 17);
        const std::string b = "sub" + std::to_string((i / 17) % 23);
        entries.push_back({"GRAPH\\" + a + "\\" + b + "\\file" + std::to_string(i) + ".txt",
                           std::string(16, char('a' + i % 26))});
    }
    writeFile(Folder / "data.pak", BuildPak(entries, game.Key));
    writeSettings(game);
    return game;
}

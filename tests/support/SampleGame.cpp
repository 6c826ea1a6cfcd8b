#include "tests/support/SampleGame.h"

#include "archive/u_Pak.h"
#include "archive/u_PakPicture.h"
#include "archive/u_PakWriter.h"
#include "archive/u_Stream.h"
#include "platform/Files.h"
#include "tests/support/FtlFixture.h"
#include "tests/support/LevelFixture.h"
#include "tests/support/PakFixture.h"
#include "tests/support/PictureFixtures.h"
#include "tests/support/PreviewFixtures.h"
#include "tests/support/ScriptFixture.h"
#include "tests/support/WavFixture.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace SampleEntry {
const char* const Tone = "SFX\\tone_a4.wav";
const char* const Overridden = "GRAPH\\interface\\misc\\notice.txt";
const char* const LooseOnly = "Save\\readme_loose.txt";
const char* const Script = "GRAPH\\obj3d\\interactive\\NPC\\goblin_base\\goblin_base.asl";
const char* const Hidden = "GRAPH\\interface\\misc\\design.doc";
const char* const Player = "GRAPH\\obj3d\\interactive\\Player\\Player.asl";
const char* const Carlo =
    "GRAPH\\obj3d\\interactive\\NPC\\human_base\\human_base_0063\\human_base.asl";
const char* const Pog =
    "GRAPH\\obj3d\\interactive\\NPC\\Troll_base\\Troll_base_0016\\Troll_base.asl";
const char* const LevelDlf = "GRAPH\\LEVELS\\LEVEL1\\level1.dlf";
const char* const LevelFts = "GAME\\GRAPH\\LEVELS\\LEVEL1\\fast.fts";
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

// The sample's picture: a lit disc with rings on a black ground (black is what
// "Transparent" leaves out), in each depth the decoders take.
struct TRgb {
    int R, G, B;
};

TRgb art(int x, int y, int w, int h) {
    const double side = std::min(w, h);
    const double cx = (x + 0.5 - w / 2.0) / side, cy = (y + 0.5 - h / 2.0) / side;
    const double r = std::sqrt(cx * cx + cy * cy) * 2.0;
    if (r > 0.92) return {0, 0, 0};
    const double ring = 0.5 + 0.5 * std::cos(r * 28.0);
    const double light = std::clamp(1.15 - r * 0.8 - (cx + cy) * 0.6, 0.15, 1.0);
    auto c = [&](double base) { return int(std::clamp(base * light * 255.0, 0.0, 255.0)); };
    return {c(0.35 + 0.65 * ring), c(0.25 + 0.5 * (1.0 - r)), c(0.9 - 0.7 * ring)};
}

TBitmap artBitmap(int w, int h, int bpp, bool rgb565 = false) {
    TBitmap b;
    b.Allocate(w, h, bpp);
    if (bpp <= 8) {
        const int n = 1 << bpp;
        b.Palette.resize(size_t(n));
        for (int i = 0; i < n; ++i) { // black to a warm white by brightness
            const double t = n == 1 ? 0 : double(i) / (n - 1);
            b.Palette[size_t(i)] = {uint8_t(90 * t), uint8_t(200 * t * t), uint8_t(255 * t), 0};
        }
    } else {
        SetStandardMasks(b, rgb565);
    }
    for (int y = 0; y < h; ++y) {
        uint8_t* row = b.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            const TRgb c = art(x, y, w, h);
            switch (bpp) {
            case 32:
                row[4 * x] = uint8_t(c.B), row[4 * x + 1] = uint8_t(c.G);
                row[4 * x + 2] = uint8_t(c.R), row[4 * x + 3] = c.R + c.G + c.B ? 255 : 0;
                break;
            case 24:
                row[3 * x] = uint8_t(c.B), row[3 * x + 1] = uint8_t(c.G),
                        row[3 * x + 2] = uint8_t(c.R);
                break;
            case 16: {
                const unsigned v = rgb565 ? (c.R >> 3) << 11 | (c.G >> 2) << 5 | (c.B >> 3)
                                          : (c.R >> 3) << 10 | (c.G >> 3) << 5 | (c.B >> 3);
                row[2 * x] = uint8_t(v), row[2 * x + 1] = uint8_t(v >> 8);
                break;
            }
            default: { // an index by brightness
                const int n = 1 << bpp;
                const int level = std::min(n - 1, (c.R + c.G + c.B) * n / (3 * 256));
                const size_t bit = size_t(x) * size_t(bpp);
                row[bit / 8] |= uint8_t(level << (8 - bpp - bit % 8));
            }
            }
        }
    }
    return b;
}

std::string bytes(const TBytes& b) {
    return std::string(b.begin(), b.end());
}

// Writes the entries one by one with the archive writer (imploded where asked).
void writePak(const fs::path& pak, const std::vector<TPakFixtureEntry>& entries,
              const std::vector<bool>& compress, const std::string& key) {
    const std::string oldKey = PakKey;
    PakKey = key;
    try {
        for (size_t i = 0; i < entries.size(); ++i) {
            TMemoryStream s;
            s.WriteString(entries[i].Bytes);
            SaveToPak(s, pak.string(), entries[i].Path, i < compress.size() && compress[i]);
        }
    } catch (...) {
        PakKey = oldKey;
        throw;
    }
    PakKey = oldKey;
    std::error_code ec;
    fs::remove(fs::path(PakBackupName(pak.string())), ec); // the writer's backup of the last step
}

std::string ExtractExtLower(const std::string& path) {
    const size_t dot = path.rfind('.');
    std::string e = dot == std::string::npos ? std::string() : path.substr(dot);
    for (char& c : e)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return e;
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

    const std::string misc = "GRAPH\\interface\\misc\\";
    const std::string tex = "GRAPH\\obj3d\\textures\\";
    TBmpOptions bitfields;
    bitfields.Bitfields = true;
    TBmpOptions rle;
    rle.Rle = true;
    TBmpOptions core;
    core.Header = TBmpHeader::Core;
    TTgaOptions tgaRle;
    tgaRle.Rle = true;
    TTgaOptions tga16;
    tga16.BitsPerPixel = 16;
    TJpegOptions grey;
    grey.Colour = TJpegColour::Grey;
    // Pictures in every format and depth the decoders take; imploded and stored.
    const std::vector<TPakFixtureEntry> pictures = {
        {misc + "arx_disc.bmp", bytes(WriteBmp(artBitmap(256, 192, 24)))},
        {misc + "disc_32bit.bmp", bytes(WriteBmp(artBitmap(128, 96, 32), bitfields))},
        {misc + "disc_565.bmp", bytes(WriteBmp(artBitmap(128, 96, 16, true), bitfields))},
        {misc + "disc_555.bmp", bytes(WriteBmp(artBitmap(128, 96, 16)))},
        {misc + "disc_8bit.bmp", bytes(WriteBmp(artBitmap(128, 96, 8)))},
        {misc + "disc_8bit_rle.bmp", bytes(WriteBmp(artBitmap(128, 96, 8), rle))},
        {misc + "disc_4bit.bmp", bytes(WriteBmp(artBitmap(125, 96, 4)))},
        {misc + "disc_1bit.bmp", bytes(WriteBmp(artBitmap(125, 96, 1)))},
        {misc + "disc_core.bmp", bytes(WriteBmp(artBitmap(64, 48, 24), core))},
        {tex + "stone_disc.jpg", bytes(WriteJpeg(artBitmap(320, 240, 24)))},
        {tex + "grey_disc.jpg", bytes(WriteJpeg(artBitmap(160, 120, 24), grey))},
        {tex + "torch.tga", bytes(WriteTga(artBitmap(128, 128, 32)))},
        {tex + "torch_rle.tga", bytes(WriteTga(artBitmap(128, 128, 32), tgaRle))},
        {tex + "tile_16bit.tga", bytes(WriteTga(artBitmap(64, 64, 32), tga16))},
        {"GRAPH\\obj3d\\interactive\\NPC\\goblin_base\\goblin_base[icon].bmp",
         bytes(WriteBmp(artBitmap(32, 32, 24)))},
    };
    std::vector<TPakFixtureEntry> data = {
        {"GRAPH\\interface\\misc\\notice.txt", "Notice as the archive holds it.\r\n"},
        {SampleEntry::Hidden, "a design note the tree leaves out"},
        {"GRAPH\\interface\\misc\\Alpha.txt", "first of two names equal but for case\r\n"},
        {SampleEntry::Script, script("goblin")},
        {"GRAPH\\obj3d\\interactive\\NPC\\human_base\\human_base.asl", script("human")},
        // Three of the characters "Teleport to" names (the others are missing, as in an
        // incomplete installation).
        {SampleEntry::Player, script("player")},
        {SampleEntry::Carlo, script("carlo")},
        {SampleEntry::Pog, script("pog")},
        {SampleEntry::Tone, BuildWav(ToneSamples(440.0, 1500))},
        {"SFX\\AMBIANCE\\amb_low_hum.wav", BuildWav(ToneSamples(110.0, 3000, 22050, 0.3))},
        {"SPEECH\\english\\hello.wav", BuildWav(ToneSamples(660.0, 400))},
    };
    // The figure's class and instance scripts, as the game writes them.
    for (const TScriptFile& f : SampleScripts()) data.push_back({f.Path, f.Bytes});
    // What the figure's links preview and follow: texts, speech, sounds, icon, textures.
    for (const TPakFixtureEntry& e : SamplePreviewEntries()) data.push_back(e);
    std::vector<bool> compress(data.size(), true); // texts and sounds imploded ...
    data.insert(data.end(), pictures.begin(), pictures.end());
    for (size_t i = 0; i < pictures.size(); ++i)
        compress.push_back(i % 2 == 0); // ... pictures both ways
    writePak(Folder / "data.pak", data, compress, game.Key);

    const std::vector<TPakFixtureEntry> data2 = {
        // Folder names in another case join the folders of the first archive.
        {"graph\\Interface\\misc\\extra.txt", "from the second archive\r\n"},
        // Equal but for case to an entry of the first archive: both show.
        {"GRAPH\\interface\\misc\\ALPHA.txt", "second of two names equal but for case\r\n"},
        {"SFX\\beep_short.wav", BuildWav(ToneSamples(880.0, 250))},
    };
    // Models with their textures (from the 3D scene's fixtures), in a third archive.
    std::vector<TPakFixtureEntry> models;
    std::vector<bool> implodeModels;
    for (const TSampleFile& f : SampleModels()) {
        models.push_back({f.Path, f.Bytes});
        implodeModels.push_back(models.size() % 2 == 1);
    }
    writePak(Folder / "models.pak", models, implodeModels, game.Key);

    writePak(Folder / "data2.pak", data2, {false, false, false}, game.Key);

    // The sample level with its object scripts and textures. The level files are imploded
    // already (the LLF as a whole, the others but their headers); the archive stores the
    // LLF as it is, which is how it is read, and implodes the DLF once more.
    std::vector<TPakFixtureEntry> level;
    std::vector<bool> implodeLevel;
    for (const TLevelFile& f : SampleLevel()) {
        level.push_back({f.Path, f.Bytes});
        implodeLevel.push_back(ExtractExtLower(f.Path) == ".dlf" || ExtractExtLower(f.Path) == ".bmp");
    }
    writePak(Folder / "level1.pak", level, implodeLevel, game.Key);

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

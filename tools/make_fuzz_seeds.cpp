// Writes seed inputs for the fuzz targets into a folder: make_fuzz_seeds <folder>.
#include "archive/PKCmp.h"
#include "archive/u_Pak.h"
#include "tests/support/FtlFixture.h"
#include "tests/support/LevelFixture.h"
#include "tests/support/PakFixture.h"
#include "tests/support/PictureFixtures.h"
#include "tests/support/PreviewFixtures.h"
#include "tests/support/SampleData.h"
#include "tests/support/ScriptFixture.h"
#include "tests/support/SilentRunShapes.h"
#include "tests/support/TeaFixture.h"
#include "tests/support/WavFixture.h"
#include "tests/support/ByteWriter.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// One folder per fuzz target, named after it without "fuzz_".
namespace {

// Makes the folder on each call, so callers can name one that does not exist yet. A file of the
// same name is replaced.
void put(const std::filesystem::path& dir, const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary) << bytes;
}

// Turns byte vectors into the string that put takes; a zero byte is kept.
template <class T> std::string str(const T& bytes) { return std::string(bytes.begin(), bytes.end()); }

// fuzz_loadnodedata: mode byte, offset, stored size, uncompressed size, then the data block.
std::string recordSeed(uint8_t mode, uint32_t offset, uint32_t size, uint32_t usize,
                 const std::string& block) {
    // No size is checked against the block, so the fields can contradict it. With one mode byte
    // and three 32-bit fields the block starts at byte 13.
    std::string s(1, char(mode));
    Put32(s, offset);
    Put32(s, size);
    Put32(s, usize);
    return s + block;
}

std::string imploded(const std::string& plain, unsigned dict) {
    auto v = PKCmp::ImplodeBytes(reinterpret_cast<const uint8_t*>(plain.data()), plain.size(),
                                 PKCmp::CMP_BINARY, dict);
    return std::string(v.begin(), v.end());
}


// fuzz_script: the inherited script's length (two bytes, low first), it, then the own script.
std::string scriptSeed(const std::string& inherited, const std::string& own) {
    std::string s;
    // Two bytes hold lengths up to 65535, so the inherited text must stay below 64 KB or the split
    // falls in the wrong place. 300 bytes are written as 0x2C 0x01, an empty text as two zeros.
    s += char(inherited.size() & 0xFF);
    s += char(inherited.size() >> 8 & 0xFF);
    return s + inherited + own;
}

void scriptSeeds(const std::filesystem::path& dir) {
    const std::vector<TScriptFile> sample = SampleScripts();
    // The real pair, a script with nothing to inherit, and a generated pair from different seeds.
    // The last two are broken on purpose: a missing or surplus brace, an event inside an event,
    // bare LF and bare CR line ends, and a quote left open.
    const std::vector<std::string> seeds = {
        scriptSeed(sample[0].Bytes, sample[1].Bytes),
        scriptSeed("", sample[0].Bytes),
        scriptSeed(GenerateScript(120, 2, true), GenerateScript(200, 3, false)),
        scriptSeed("ON INIT\r\nI1\r\n}\r\nON MAIN {\r\n", "ON INIT\nO1\nO2\n}\nON MAIN {\n}\n}"),
        scriptSeed("ON MAIN {\r\n\tIF (a) {\r\n}\r\n", "ON MAIN {\rON MAIN {\r>>x // y\r\"q"),
    };
    for (size_t i = 0; i < seeds.size(); ++i) put(dir, "seed" + std::to_string(i), seeds[i]);
}

// fuzz_interpreter: laid out as fuzz_script's input.
void interpreterSeeds(const std::filesystem::path& dir) {
    const std::vector<TScriptFile> sample = SampleScripts();
    const std::vector<std::string> seeds = {
        scriptSeed(sample[0].Bytes, sample[1].Bytes),
        scriptSeed("ON INIT {\r\n >>L\r\n INC #N 1\r\n IF (#N < 5) GOTO L\r\n ACCEPT\r\n}\r\n",
                   "ON INIT {\r\n SET \xA7X 1,5\r\n IF (\xA7X >= 1) {\r\n  GOSUB S SET $T ~A~\r\n"
                   " } ELSE {\r\n  REFUSE\r\n }\r\n ELSE SET #Q 1\r\n}\r\n>>S\r\n RETURN\r\n"),
        scriptSeed("", "ON LOAD {\r\n USEMESH \"K\\\\K.TEO\"\r\n TWEAK HEAD T\r\n TWEAK SKIN X Y~\xA7" "A~\r\n"
                       " SETSCALE 150 SETTRANSPARENCY 50\r\n ATTACH B HOOK SELF HOOK\r\n"
                       " LOADANIM WAIT W.TEA\r\n TIMER1 GOTO X\r\n}\r\n"
                       "ON INITEND { SETGROUP G IF (SELF ISGROUP G) INC \xA7" "A 2 }\r\n"),
        scriptSeed(GenerateScript(100, 5, true), GenerateScript(150, 6, false)),
        // A mesh name whose first candidate, without its extension, is the folder GAME\G\k.
        scriptSeed("", "ON LOAD {\r\n USEMESH \"K.TEO\"\r\n}\r\n"),
    };
    for (size_t i = 0; i < seeds.size(); ++i) put(dir, "seed" + std::to_string(i), seeds[i]);
    // Scripts whose silent run does a lot of work: each ends at the run's bound.
    for (const TSilentRunShape& shape : SilentRunShapes::All())
        put(dir, "work-" + shape.Name, scriptSeed("", shape.Script));
}

void loadNodeDataSeeds(const std::filesystem::path& dir) {
    std::string text;
    for (int i = 0; i < 60; ++i) text += "ON INIT { SET \xA7x " + std::to_string(i) + " }\r\n";
    const std::string zeros(3000, '\0');
    // The same seven records as the fuzz_seeds_loadnodedata tool writes, so a change to one list
    // belongs in the other as well.
    const std::vector<std::string> seeds = {
        recordSeed(0, 4, uint32_t(imploded(text, 4096).size()), uint32_t(text.size()),
             imploded(text, 4096)),
        recordSeed(0, 4, uint32_t(imploded(text, 1024).size()), 0, imploded(text, 1024)),
        recordSeed(1, 0, 0xFFFFFFFF, 0x7FFFFFFF, imploded(zeros, 2048)),
        recordSeed(0, 4, uint32_t(text.size()), 0, text),
        recordSeed(2, 0, 0, 100, imploded(text, 2048)),
        recordSeed(0, 0x7FFFFFF0, 0x7FFFFFFF, 0x7FFFFFFF, std::string("\x00\x06", 2)),
        recordSeed(1, 0, 8, 13, std::string("\x00\x04\x82\x24\x25\x8F\x80\x7F", 8)),
    };
    for (size_t i = 0; i < seeds.size(); ++i) put(dir, "seed" + std::to_string(i), seeds[i]);
}

void explodeSeeds(const std::filesystem::path& dir) {
    using Bytes = std::vector<uint8_t>;
    // Parentheses matter in Bytes(700, 0): they give 700 zero bytes, where braces would list two
    // elements.
    const std::vector<Bytes> samples{Bytes(), Bytes{'A'}, Bytes(700, 0),
                                     SampleData::Text(2000, 21), SampleData::Vertices(2000, 21),
                                     SampleData::Mixed(3000, 21), SampleData::Random(300, 21),
                                     SampleData::Level(12000, 21)};
    // The length is given because the first byte is zero.
    put(dir, "known", std::string("\x00\x04\x82\x24\x25\x8F\x80\x7F", 8));
    // Two types, three dictionary sizes and eight samples give seed0 to seed47. The sample changes
    // fastest, so seed8 is the empty input again, with the 2048 dictionary.
    int n = 0;
    for (unsigned type : {PKCmp::CMP_BINARY, PKCmp::CMP_ASCII})
        for (unsigned dict : {1024u, 2048u, 4096u})
            for (const Bytes& s : samples)
                put(dir, "seed" + std::to_string(n++),
                    str(PKCmp::ImplodeBytes(s.data(), s.size(), type, dict)));
}

void pictureSeeds(const std::filesystem::path& dir) {
    // Each format gets its own folder directly below dir, which is why main passes the root here.
    for (const char* format : {"bmp", "tga", "jpeg"})
        for (const TNamedBytes& seed : PictureSeeds(format)) put(dir / format, seed.Name, str(seed.Data));
}

} // namespace

// fuzz_tea: whole TEA entries, both record forms, every block, a sample, and a cut one.
void teaSeeds(const std::filesystem::path& dir) {
    TTeaFixture tea;
    tea.FrameCount = 20;
    tea.GroupCount = 3;
    // Each key frame shows something else: the first only group keys, the second a move and a
    // sample, the third orientation and morph. They stand at frames 0, 8 and 16, within the 20 of
    // the header.
    for (int i = 0; i < 3; ++i) {
        TTeaFixtureKeyFrame k;
        k.Frame = i * 8;
        k.HasMove = i == 1;
        // Set in every key frame, but BuildTea writes it only where HasMove is set; the same goes
        // for Sample and HasSample.
        k.Move[1] = 64;
        k.HasOrientation = k.HasMorph = i == 2;
        k.HasSample = i == 1;
        k.Sample = BuildWav(ToneSamples(440, 5));
        k.Groups.resize(3);
        // Key frame i changes group i alone; the other two keep the identity key.
        k.Groups[size_t(i)].Rotation[2] = 0.5f;
        k.Groups[size_t(i)].Translate[0] = 32;
        k.Groups[size_t(i)].Zoom[1] = 0.5f;
        tea.KeyFrames.push_back(k);
    }
    // Built before the version changes below, so it has the 2014 form with 32-byte records.
    const std::string shortForm = BuildTea(tea);
    put(dir, "short.tea", shortForm);
    // The last 8 bytes are the sample mark and the closing zero, so the cut takes 22 more from the
    // last group key. Its remaining 30 bytes end 2 bytes into the first translation value.
    put(dir, "cut.tea", shortForm.substr(0, shortForm.size() - 30));
    tea.Version = 2015;
    // The low byte of 256 is zero, so the field is not 0 and yet no move follows. Together with
    // the longer records this file is 3 * 256 bytes larger than short.tea.
    tea.KeyFrames[0].MoveField = 256;
    put(dir, "long.tea", BuildTea(tea));
    // All matches go to one name, so the last one stays.
    for (const TSampleFile& f : SampleModels())
        if (f.Path.ends_with(".tea")) put(dir, "sample.tea", f.Bytes);
}

// fuzz_dlf, fuzz_llf, fuzz_fts: byte 0 even for the whole file, odd for the body as
// exploded (the DLF's body after its five header counts); the sample level, cut and whole.
void levelSeeds(const std::filesystem::path& dir) {
    const TLevelFixture level = SampleLevelFixture();
    std::string counts;
    PutI32(counts, level.Scenes);
    PutI32(counts, int32_t(level.Objects.size()));
    PutI32(counts, level.Nodes);
    PutI32(counts, level.Fogs);
    PutI32(counts, int32_t(level.Paths.size()));
    const std::string files[3][2] = {
        {BuildDlf(level), counts + BuildDlfBody(level)},
        {BuildLlf(level), BuildLlfBody(level)},
        {BuildFts(level), BuildFtsBody(level)},
    };
    const char* names[3] = {"dlf", "llf", "fts"};
    for (int i = 0; i < 3; ++i) {
        const std::filesystem::path d = dir / names[i];
        put(d, "whole", std::string(1, '\0') + files[i][0]);
        put(d, "body", std::string(1, '\1') + files[i][1]);
        put(d, "cut", std::string(1, '\0') + files[i][0].substr(0, files[i][0].size() * 2 / 3));
        put(d, "cutbody", std::string(1, '\1') + files[i][1].substr(0, files[i][1].size() / 2));
    }
    // Counts that the bytes just fill: a million empty room records, four million empty cells
    // in one row (each about 186 KB imploded, 32 MB exploded).
    put(dir / "fts", "rooms", std::string(1, '\0') + BuildFts(EmptyRoomsLevel(1000000)));
    put(dir / "fts", "grid", std::string(1, '\0') + BuildFts(EmptyGridLevel(4000000, 1)));
    // The shapes of many objects, rooms and portals, scaled down: rooms of one face each
    // (apart, and crossing), portals by the ten thousand between two rooms, objects by the
    // ten thousand (of one class, and outside every room).
    put(dir / "fts", "faced", std::string(1, '\0') + BuildFts(FacedRoomsLevel(0, 4096)));
    put(dir / "fts", "portals", std::string(1, '\0') + BuildFts(PortalsLevel(20000)));
    put(dir / "fts", "slabs", std::string(1, '\0') + BuildFts(SlabRoomsLevel(0, 4096)));
    put(dir / "dlf", "objects", std::string(1, '\0') + BuildDlf(ScriptedObjectsLevel(10000, 1)));
    put(dir / "dlf", "outside", std::string(1, '\0') + BuildDlf(FacedRoomsLevel(10000, 1)));
}

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds <folder>\n");
        return 2;
    }
    std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir / "readpak");
    put(dir / "readpak", "simple.pak",
        BuildPak({{"GRAPH\\OBJ3D\\a.ftl", "abc"}, {"root.txt", "r"}, {"A\\B\\C\\d.bmp", "BM"}},
                 DefaultPakKey));
    TPakBuilder b;
    int32_t off = b.AddData("data");
    b.Dir("..\\up\\", 1);
    b.File("x", off, 0, 0, 4);
    b.Dir("Empty\\", 0);
    b.Dir("", 2);
    b.File("y.doc", off, 1, 9, 4);
    b.File("z", off, 0, 0, 4);
    put(dir / "readpak", "odd.pak", b.Build(DefaultPakKey));
    put(dir / "readpak", "huge.pak", b.Build(DefaultPakKey, 0x7FFFFFFF));
    put(dir / "readpak", "deep.pak", BuildDeepPak(100000, DefaultPakKey));
    std::filesystem::create_directories(dir / "ftl");
    int n = 0;
    for (const TSampleFile& f : SampleModels())
        if (f.Path.size() > 4 && f.Path.substr(f.Path.size() - 4) == ".FTL")
            put(dir / "ftl", "sample" + std::to_string(n++) + ".ftl", f.Bytes);
    const std::string grid = BuildFtl(GridModel(4, 3, 2, 3));
    put(dir / "ftl", "grid.ftl", grid);
    put(dir / "ftl", "cut.ftl", grid.substr(0, grid.size() / 2));
    loadNodeDataSeeds(dir / "loadnodedata");
    explodeSeeds(dir / "explode");
    teaSeeds(dir / "tea");
    scriptSeeds(dir / "script");
    // fuzz_preview: localisation files, an ambiance, a small picture.
    put(dir / "preview", "utext.ini", SamplePreviewEntries().front().Bytes);
    put(dir / "preview", "odd.ini", BuildUtf16Ini("[a]\r\nx*y\r\n[b]\n\xF0\x9F\x98\x80", false, true));
    put(dir / "preview", "cave.amb", BuildAmbiance("SFX\\AMBIANCE\\cave_loop.wav"));
    put(dir / "preview", "icon.bmp", str(WriteBmp(MakePatternBitmap(9, 7, 8))));
    levelSeeds(dir);
    interpreterSeeds(dir / "interpreter");
    // fuzz_edit: a line pick, then (operation, argument) pairs.
    std::filesystem::create_directories(dir / "edit");
    put(dir / "edit", "keys.bin", std::string("\x0d\x06\x05\x00\x01\x03x\x03y\x00\x03\x40\x07"
                                              "\x00\x06\x80\x02\x05\x85\x0b\x00\x08O\x09\x01", 25));
    put(dir / "edit", "paste.bin", std::string("\x94\x06\x02\x04\x06" "ab\r\ncd\x87\x01\x07\x09\x05\x00"
                                               "\x04\x03\nx\r\x0a\x00\x00\x0b", 26));
    // One own line; Find Next selects a word in it, the selection's end goes to row 17, far
    // below the only row, and characters are typed over the selection.
    put(dir / "edit", "far_end.bin", std::string("\x91\x08\x61\x07\x13\x03x\x03x\x03x\x03x", 13));
    pictureSeeds(dir);
    std::printf("seeds written to %s\n", argv[1]);
    return 0;
}

// Link previews: the localisation reader and lookup, wrapping, the speech parts and their bold
// lines, picture and sound paths with their fallbacks, the skin fill, and the hover rules.
#include "LinkTree.h"

#include "platform/Text1252.h"
#include "tests/support/PictureFixtures.h"
#include "tests/support/PreviewFixtures.h"

#include <memory>

namespace {

std::vector<std::string> decode(const std::string& Bytes) {
    std::vector<std::string> lines;
    DecodeLocalisation(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size(), lines);
    return lines;
}

TEST(Localisation, DecodesUtf16Text) {
    struct TCase {
        std::string Bytes;
        std::vector<std::string> Lines;
    };
    const TCase cases[] = {
        // The byte-order mark is skipped; CR LF, LF and CR end lines; a last line end adds
        // no empty line.
        {BuildUtf16Ini("[a]\r\nstring=\"x\"\nb\rc\r\n"), {"[a]", "string=\"x\"", "b", "c"}},
        // Without a mark the first character stays.
        {BuildUtf16Ini("[a]\r\nz", false), {"[a]", "z"}},
        // An odd last byte is no character.
        {BuildUtf16Ini("ab", true, true), {"ab"}},
        // Characters of Windows-1252 keep their byte (not the low byte of the unit); others
        // become '?', a pair of surrogates too.
        {BuildUtf16Ini("Caf\xC3\xA9 \xE2\x80\x93 \xE2\x82\xAC \xC5\x93 \xD0\x96 \xF0\x9F\x98\x80"),
         {"Caf\xE9 \x96 \x80 \x9C ? ?"}},
        // A zero character ends the text; empty and mark-only files give no lines.
        {BuildUtf16Ini(std::string("a\0b", 3)), {"a"}},
        {BuildUtf16Ini(""), {}},
        {std::string(), {}},
        {std::string("\xFF"), {}},
    };
    for (const TCase& c : cases) EXPECT_EQ(decode(c.Bytes), c.Lines);
}

TEST(Localisation, SectionTextStopsAtBlankLineHeaderOrEnd) {
    const std::vector<std::string> cache = {
        "[one]",   "string=\"a*b\"", "second",  "  ", "after blank",
        "[Two_X]", "x**y",           "[three]", "t1", "[four]",
    };
    EXPECT_EQ(LocalisationText(cache, "[one]"), "\rstring=\"a\rb\"\rsecond");
    EXPECT_EQ(LocalisationText(cache, "[two_x]"), "\rx\r\ry"); // any case; "**" an empty line
    EXPECT_EQ(LocalisationText(cache, "[three]"), "\rt1");     // up to the next header
    EXPECT_EQ(LocalisationText(cache, "[four]"), "");          // a section without lines
    EXPECT_EQ(LocalisationText(cache, "[five]"), std::nullopt);
    // The header is matched on its first characters: "[two" is a header's start too.
    EXPECT_EQ(LocalisationText(cache, "[two"), "\rx\r\ry");
}

TEST(Localisation, StarRuleAndWrapping) {
    // One "*" between two words: two lines; two in a row: an empty line between them.
    EXPECT_EQ(WrapHintText(*LocalisationText({"[k]", "one*two"}, "[k]")),
              (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(WrapHintText(*LocalisationText({"[k]", "one**two"}, "[k]")),
              (std::vector<std::string>{"one", "", "two"}));

    // 70 characters with blanks at positions 55 and 62 (from 1): broken at the one at 62.
    std::string seventy(70, 'a');
    seventy[54] = ' ';
    seventy[61] = ' ';
    EXPECT_EQ(WrapHintText(seventy),
              (std::vector<std::string>{seventy.substr(0, 61), seventy.substr(62)}));
    // A run without blanks is never broken; the blank at 61 (after the 60th) breaks.
    const std::string run(130, 'b');
    EXPECT_EQ(WrapHintText(run), std::vector<std::string>{run});
    std::string at61 = std::string(60, 'c') + " " + "dd";
    EXPECT_EQ(WrapHintText(at61), (std::vector<std::string>{std::string(60, 'c'), "dd"}));
    std::string at60 = std::string(59, 'c') + " " + "dd";
    EXPECT_EQ(WrapHintText(at60), std::vector<std::string>{at60});
    // A carriage return at the very start makes no empty line; later ones end lines, empty
    // ones too; a trailing empty line is dropped.
    EXPECT_EQ(WrapHintText("\ra\r\rb\r"), (std::vector<std::string>{"a", "", "b"}));
}

TEST(Localisation, BoldLinesFollowTheSpeechPart) {
    const std::vector<std::string> lines = {"string=\"first\"",   "first, wrapped",
                                            "STRING2=\"second\"", "second, wrapped",
                                            "string3=\"third\"",  "other"};
    using B = std::vector<bool>;
    EXPECT_EQ(HintBoldLines(lines, 0), B(6, false));
    EXPECT_EQ(HintBoldLines(lines, 1), (B{true, true, false, false, false, false}));
    EXPECT_EQ(HintBoldLines(lines, 2), (B{false, false, true, true, false, false}));
    EXPECT_EQ(HintBoldLines(lines, 3), (B{false, false, false, false, true, true}));
    EXPECT_EQ(HintBoldLines(lines, 4), B(6, false)); // after the last part
    // A "STRING" line without a digit is bold only during part 1.
    EXPECT_EQ(HintBoldLines({"stringX", "string"}, 1), (B{true, true}));
    EXPECT_EQ(HintBoldLines({"stringX", "string"}, 2), (B{false, false}));
}

class PreviewTest : public LinkTreeTest {};

TEST_F(PreviewTest, LocalisationFileFallsBackFromLanguageToFrenchToEnglish) {
    struct TCase {
        std::vector<std::string> Files; // present
        std::string Language;
        std::string Used; // "" none
    };
    const TCase cases[] = {
        {{"Utext_Deutsch.ini", "Utext_Francais.ini", "Utext_English.ini"},
         "Deutsch",
         "Utext_Deutsch.ini"},
        {{"Utext_Francais.ini", "Utext_English.ini"}, "Deutsch", "Utext_Francais.ini"},
        {{"utext_english.ini"}, "Deutsch", "utext_english.ini"},
        {{"Utext_Deutsch.ini"}, "Italiano", ""},
    };
    for (const TCase& c : cases) {
        Tree.Clear();
        PathIndex.Reset();
        Bytes.clear();
        LocalisationCache.clear();
        for (const std::string& f : c.Files)
            Add("LOCALISATION\\" + f, BuildUtf16Ini("[k]\r\n" + f + "\r\n"));
        EXPECT_EQ(LoadLocalisation(Tree, c.Language), !c.Used.empty()) << c.Language;
        if (!c.Used.empty()) {
            EXPECT_EQ(LocalisationText(LocalisationCache, "[k]"), "\r" + c.Used);
        }
    }
    // Once read, the cache stays: the file is not read again.
    LocalisationCache.clear();
    ASSERT_TRUE(LoadLocalisation(Tree, "Deutsch"));
    const int reads = PreviewReads;
    EXPECT_TRUE(LoadLocalisation(Tree, "Deutsch"));
    EXPECT_EQ(PreviewReads, reads);
}

TEST_F(PreviewTest, SpeechPartsStopAtTheFirstGap) {
    for (const char* f : {"hello.wav", "hello2.wav", "hello4.wav", "other.wav"})
        Add(std::string("SPEECH\\english\\") + f, "RIFF");
    const std::vector<TTreeNode*> speech = SpeechEntries(Tree, "[hello]");
    ASSERT_EQ(speech.size(), 2u);
    EXPECT_EQ(speech[0]->Text, "hello.wav");
    EXPECT_EQ(speech[1]->Text, "hello2.wav");
    EXPECT_TRUE(SpeechEntries(Tree, "[none]").empty());
}

TEST_F(PreviewTest, PicturePathsWithTheirFallbacks) {
    Add("GRAPH\\obj3d\\interactive\\Items\\magic\\potion\\potion[Icon].bmp");
    Add("GRAPH\\interface\\inventory\\bag.bmp");
    Add("GRAPH\\obj3d\\textures\\wall.bmp");
    Add("GRAPH\\obj3d\\textures\\wall.jpg");
    Add("GRAPH\\obj3d\\textures\\floor.jpg");
    struct TCase {
        uint8_t Kind;
        std::string Text, Path;
    };
    const TCase cases[] = {
        {lkInventory, "\"magic\\\\potion\\\\potion\"",
         "GRAPH\\obj3d\\interactive\\Items\\magic\\potion\\potion[Icon].bmp"},
        {lkInventory, "\"\\\\magic\\\\potion\\\\potion\"",
         "GRAPH\\obj3d\\interactive\\Items\\magic\\potion\\potion[Icon].bmp"},
        {lkInventory, "\"potion\"", ""},
        {lkInventorySkin, "\"bag\"", "GRAPH\\interface\\inventory\\bag.bmp"},
        {lkTexture, "\"WALL\"", "GRAPH\\obj3d\\textures\\wall.bmp"},   // the .bmp first
        {lkTexture, "\"floor\"", "GRAPH\\obj3d\\textures\\floor.jpg"}, // else the .jpg
        {lkTexture, "floor", "GRAPH\\obj3d\\textures\\floor.jpg"},
        {lkTexture, "\"roof\"", ""},
        {lkSound, "\"floor\"", ""},
    };
    for (const TCase& c : cases) {
        const std::string p = PicturePath(Tree, c.Kind, c.Text);
        EXPECT_TRUE(SameText(p, c.Path)) << c.Text << " -> " << p;
    }
}

TEST_F(PreviewTest, SoundPathsWithTheirFallbacks) {
    Add("SFX\\door.wav");
    Add("SFX\\both.wav");
    Add("SPEECH\\english\\both.wav");
    Add("SPEECH\\english\\talk.wav");
    Add("SFX\\AMBIANCE\\cave.amb", BuildAmbiance("SFX\\AMBIANCE\\cave_loop.wav"));
    Add("SFX\\AMBIANCE\\cave_loop.wav");
    Add("SFX\\AMBIANCE\\gone.amb", BuildAmbiance("SFX\\AMBIANCE\\nowhere.wav"));
    Add("SFX\\AMBIANCE\\short.amb", "GAMB");
    struct TCase {
        std::string Text, Path;
    };
    const TCase cases[] = {
        {"\"door\"", "SFX\\door.wav"},
        {"\"\\door\"", "SFX\\door.wav"}, // one leading backslash removed
        {"both", "SFX\\both.wav"},       // SFX before SPEECH
        {"talk", "SPEECH\\english\\talk.wav"},
        {"cave", "SFX\\AMBIANCE\\cave_loop.wav"}, // the sound the ambiance names at byte 12
        {"gone", ""},
        {"short", ""},
        {"none", ""},
    };
    for (const TCase& c : cases) EXPECT_EQ(SoundPath(Tree, c.Text), c.Path) << c.Text;
}

TEST(SkinFill, OnlyBlackTouchingTheCornersIsFilled) {
    // 6 x 5: black ground, a grey ring with a black hole (kept), and a grey top-right corner.
    const char* rows[] = {
        "....G#", ".GGG..", ".G.G..", ".GGG..", "......",
    };
    TBitmap b;
    b.Allocate(6, 5, 24);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            if (rows[y][x] != '.') std::fill_n(b.ScanLine(y) + 3 * x, 3, uint8_t(0x70));
    const TBitmap skin = PreviewPicture(b, true);
    const TBitmap tex = PreviewPicture(b, false);
    ASSERT_EQ(skin.BitsPerPixel, 32);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            const TBgraQuad s = skin.PixelColor(x, y);
            const bool ground = rows[y][x] == '.' && !(x == 2 && y == 2);
            if (ground) {
                EXPECT_EQ(s, (TBgraQuad{0, 0, 0, 0})) << x << "," << y; // filled, then clear
            } else if (rows[y][x] == '.') {
                EXPECT_EQ(s, (TBgraQuad{0, 0, 0, 255})); // the black hole stays visible
            } else {
                EXPECT_EQ(s.Alpha, 255);
            }
            // Textures and icons: every black pixel is transparent, nothing is filled.
            EXPECT_EQ(tex.PixelColor(x, y).Alpha, rows[y][x] == '.' ? 0 : 255);
        }
    // The hint's back buffer: black frame, a ring and the clear pixels in the background,
    // the picture's own pixels (the skin's black hole too) as they are.
    const uint32_t bk = 0xFFFFE1;
    const TBitmap framed = ComposeHintPicture(b, true, bk);
    ASSERT_EQ(framed.Width, 10);
    ASSERT_EQ(framed.Height, 9);
    auto rgb = [&](int x, int y) {
        const TBgraQuad q = framed.PixelColor(x, y);
        return uint32_t(q.Red) << 16 | uint32_t(q.Green) << 8 | q.Blue;
    };
    EXPECT_EQ(rgb(0, 0), 0u);
    EXPECT_EQ(rgb(9, 8), 0u);
    EXPECT_EQ(rgb(1, 1), bk);
    EXPECT_EQ(rgb(2, 2), bk);        // the ground, filled from the corners
    EXPECT_EQ(rgb(4, 4), 0u);        // the hole inside the ring
    EXPECT_EQ(rgb(3, 3), 0x707070u); // the ring
    EXPECT_EQ(rgb(7, 2), 0x707070u); // the grey corner at the top
    EXPECT_EQ(ComposeHintPicture(b, false, bk).PixelColor(4, 4).Red, 0xFF); // icons: clear
    // Flood fill: nothing when the corner is not black.
    TBitmap one = PreviewPicture(b, false);
    std::fill_n(one.ScanLine(0), 4, uint8_t(9));
    FloodFillCorners(one, SkinFillColor);
    EXPECT_EQ(one.PixelColor(1, 0).Red, 0);
    EXPECT_EQ(one.PixelColor(0, 4).Red, 0x80); // the bottom-left corner reaches it
}

// Records what ShowLinkHint asks of the window.
class THintRecorder : public IHintHost {
public:
    const std::string* HintKey() const override { return Shown ? &Key : nullptr; }
    void MoveHint(THintPoint) override { ++Moves; }
    void FreeHint() override {
        if (Shown) ++Frees;
        Shown = false;
    }
    bool ShowHint(TLinkPreview& P, const std::string& K, THintPoint) override {
        ++Shows;
        Last = std::move(P);
        Key = K;
        Shown = Accept;
        return Accept;
    }
    void SetHelpCursor() override { ++Help; }
    bool Accept = true, Shown = false;
    std::string Key;
    TLinkPreview Last;
    int Moves = 0, Frees = 0, Shows = 0, Help = 0;
};

TEST_F(PreviewTest, EveryLinkKindPreviewsWhatItNames) {
    Add("LOCALISATION\\Utext_English.ini",
        BuildUtf16Ini(
            "[hello]\r\nstring=\"Hi there*friend\"\r\nstring2=\"Bye\"\r\n\r\n[empty]\r\n"));
    Add("SPEECH\\english\\hello.wav", "RIFF1");
    Add("SPEECH\\english\\hello2.wav", "RIFF2");
    Add("GRAPH\\obj3d\\textures\\stone.jpg", [] {
        const TBytes b = WriteJpeg(MakePatternBitmap(12, 10, 24));
        return std::string(b.begin(), b.end());
    }());
    Add("GRAPH\\obj3d\\textures\\broken.bmp", "BM not a picture");
    Add("GRAPH\\interface\\inventory\\bag.bmp", [] {
        const TBytes b = WriteBmp(MakePatternBitmap(12, 10, 24));
        return std::string(b.begin(), b.end());
    }());
    Add("SFX\\door.wav", "RIFFdoor");
    SetLines({"SPEAK [hello] [empty] [nothing]", "TWEAK SKIN \"stone\" \"broken\"",
              "PLAY \"door\" PLAY \"bell\"", "SET \xA7life 3 GOTO end", "USEMESH \"m.teo\"",
              "INVENTORY SKIN \"bag\""});
    Script.SetVariable("\xA7LIFE", "12");
    struct TCase {
        int Line;
        std::string Token;
        TPreviewKind Kind;
        std::vector<std::string> Lines; // for texts
        int Speech = 0;
        bool Skin = false; // a picture filled as an inventory skin
    };
    const TCase cases[] = {
        {0, "[hello]", TPreviewKind::Text, {"string=\"Hi there", "friend\"", "string2=\"Bye\""}, 2},
        {0, "[empty]", TPreviewKind::Text, {}, 0}, // a section without lines: an empty hint
        {0, "[nothing]", TPreviewKind::Missing, {}, 0},
        {1, "\"stone\"", TPreviewKind::Picture, {}, 0},
        {1, "\"broken\"", TPreviewKind::Missing, {}, 0}, // does not decode: no error raised
        {2, "\"door\"", TPreviewKind::Sound, {}, 0},
        {2, "\"bell\"", TPreviewKind::Missing, {}, 0},
        {3, "\xA7life", TPreviewKind::Text, {"12"}, 0},
        {3, "end", TPreviewKind::None, {}, 0},       // a label: no preview
        {4, "\"m.teo\"", TPreviewKind::None, {}, 0}, // a mesh: no preview
        {5, "\"bag\"", TPreviewKind::Picture, {}, 0, true},
    };
    for (const TCase& c : cases) {
        const TASL_String* t = TokenAt(Script, c.Line, XOf(c.Line, c.Token));
        ASSERT_NE(t, nullptr) << c.Token;
        const TLinkPreview p =
            BuildLinkPreview(Script, *t, t->Text(Script.FLines[size_t(c.Line)].Text), "english");
        EXPECT_EQ(p.Kind, c.Kind) << c.Token;
        if (c.Kind == TPreviewKind::Text) {
            EXPECT_EQ(p.Lines, c.Lines) << c.Token;
        }
        EXPECT_EQ(int(p.Speech.size()), c.Speech) << c.Token;
        if (c.Kind == TPreviewKind::Picture) {
            EXPECT_EQ(p.Picture.Width, 12);
            EXPECT_EQ(p.Picture.Height, 10);
            EXPECT_EQ(p.Skin, c.Skin) << c.Token;
        }
        if (c.Kind == TPreviewKind::Sound) {
            EXPECT_EQ(std::string(p.SoundData.begin(), p.SoundData.end()), "RIFFdoor");
        }
    }
    // An unset variable shows the help cursor.
    Script.SetVariable("\xA7LIFE", "");
    const TASL_String* life = TokenAt(Script, 3, XOf(3, "\xA7life"));
    EXPECT_EQ(BuildLinkPreview(Script, *life, "\xA7life", "english").Kind, TPreviewKind::Missing);
}

TEST_F(PreviewTest, HoveringAlongOneTokenOnlyMovesTheWindow) {
    Add("LOCALISATION\\Utext_English.ini", BuildUtf16Ini("[hello]\r\nstring=\"Hi\"\r\n"));
    Add("GRAPH\\obj3d\\textures\\stone.jpg", [] {
        const TBytes b = WriteJpeg(MakePatternBitmap(8, 8, 24));
        return std::string(b.begin(), b.end());
    }());
    Add("GRAPH\\obj3d\\textures\\bad.jpg", "not a jpeg");
    SetLines({"SPEAK [hello]  TWEAK SKIN \"stone\" \"bad\""});
    THintRecorder h;
    std::string failed;
    const int x = XOf(0, "[hello]");
    ShowLinkHint(Script, 0, x, {10, 10}, h, failed, "english");
    EXPECT_EQ(h.Shows, 1);
    EXPECT_EQ(h.Key, "[hello]");
    const int reads = PreviewReads;
    for (int dx = 1; dx < 7 * 7; dx += 5)
        ShowLinkHint(Script, 0, x + dx, {10 + dx, 10}, h, failed, "english");
    EXPECT_EQ(h.Shows, 1); // the same token: moved, never rebuilt, nothing read
    EXPECT_EQ(h.Moves, 10);
    EXPECT_EQ(PreviewReads, reads);

    // Another token replaces the window; a blank token frees it.
    ShowLinkHint(Script, 0, XOf(0, "\"stone\""), {0, 0}, h, failed, "english");
    EXPECT_EQ(h.Shows, 2);
    EXPECT_EQ(h.Frees, 1);
    EXPECT_EQ(h.Last.Kind, TPreviewKind::Picture);
    ShowLinkHint(Script, 0, XOf(0, "  T") + 1, {0, 0}, h, failed, "english");
    EXPECT_FALSE(h.Shown);
    EXPECT_EQ(h.Frees, 2);

    // A picture that does not decode: the help cursor, and one reading only while the
    // pointer stays on it.
    const int readsBefore = PreviewReads;
    for (int i = 0; i < 4; ++i)
        ShowLinkHint(Script, 0, XOf(0, "\"bad\"") + i, {0, 0}, h, failed, "english");
    EXPECT_EQ(PreviewReads, readsBefore + 1);
    EXPECT_EQ(h.Help, 4);
    EXPECT_FALSE(h.Shown);
    // Outside the lines, or past the last token, the window goes.
    ShowLinkHint(Script, 0, x, {0, 0}, h, failed, "english");
    ASSERT_TRUE(h.Shown);
    ShowLinkHint(Script, 7, x, {0, 0}, h, failed, "english");
    EXPECT_FALSE(h.Shown);
    ShowLinkHint(Script, 0, x, {0, 0}, h, failed, "english");
    ShowLinkHint(Script, 0, 100000, {0, 0}, h, failed, "english");
    EXPECT_FALSE(h.Shown);
    // A preview the window cannot show (a sound that does not open): the help cursor.
    h.Accept = false;
    const int help = h.Help;
    ShowLinkHint(Script, 0, XOf(0, "\"stone\""), {0, 0}, h, failed, "english");
    EXPECT_EQ(h.Help, help + 1);
}

TEST(HintPlacement, BesideThePointerAndOnTheScreen) {
    const THintRect screen{0, 0, 1280, 1024};
    struct TCase {
        THintPoint Pos;
        int W, H;
        THintPoint Want;
    };
    const TCase cases[] = {
        {{100, 100}, 50, 40, {112, 112}},   // below and right
        {{1260, 100}, 50, 40, {1198, 112}}, // left of it at the right edge
        {{100, 1000}, 50, 40, {112, 948}},  // above it at the bottom
        {{100, 100}, 3000, 3000, {0, 0}},   // larger than the screen: from its top-left
    };
    for (const TCase& c : cases) {
        const THintPoint p = HintPlacement(c.Pos, c.W, c.H, screen);
        EXPECT_EQ(p.X, c.Want.X);
        EXPECT_EQ(p.Y, c.Want.Y);
    }
}

} // namespace

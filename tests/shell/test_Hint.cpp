// The hint window: sizes and frame, pictures drawn with their transparent colour, speech
// parts played in order with their temporary files, sounds from memory, and the player
// left alone once another user has taken it.
#include "archive/u_PakTree.h"
#include "platform/qt/TempFolder.h"
#include "shell/u_Hint.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"
#include "tests/support/WavFixture.h"

#include <QApplication>
#include <QFontMetrics>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>

namespace fs = std::filesystem;

namespace {

class HintTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SoundInit()) << SoundGetError();
        FSaved = PreviewNodeReader;
        PreviewNodeReader = [this](TMemoryStream& s, TTreeNode* n) {
            s.Clear();
            s.WriteString(Data.at(n));
            s.SetPosition(0);
        };
    }
    void TearDown() override {
        FreeHint();
        Player.Close();
        PreviewNodeReader = FSaved;
        SoundClose();
    }
    TTreeNode* Speech(const std::string& Name, int Ms) {
        TTreeNode* n = Tree.Add(nullptr, Name, std::make_unique<TArxNode>());
        Data[n] = BuildWav(ToneSamples(440, Ms));
        return n;
    }
    static bool exists(const std::string& f) { return fs::exists(fs::path(f)); }
    static std::string temp(int n) {
        return RunTempFolder() + "Vorkul" + std::to_string(n) + ".Wav";
    }

    TArxTree Tree;
    std::map<TTreeNode*, std::string> Data;
    TWavPlayer Player;
    QImage Speaker = [] {
        QImage i(20, 10, QImage::Format_ARGB32);
        i.fill(Qt::transparent);
        return i;
    }();
    TNodeReader FSaved;
};

TEST_F(HintTest, TextHintSizeFrameAndNoFocusOrMouse) {
    TLinkPreview p;
    p.Kind = TPreviewKind::Text;
    p.Lines = {"abc", "a longer line", ""};
    ASSERT_TRUE(CreateHint(p, "[k]", {100, 100}, &Player, Speaker));
    ASSERT_NE(fntHint, nullptr);
    const QFontMetrics fm(fntHint->FFont);
    EXPECT_EQ(fntHint->size(), QSize(fm.horizontalAdvance('M') * 13 + 4, fm.height() * 3 + 4));
    EXPECT_EQ(fntHint->FBitmap.size(), fntHint->size());
    EXPECT_EQ(fntHint->FKey, "[k]");
    EXPECT_EQ(fntHint->FPart, 0);
    EXPECT_TRUE(fm.horizontalAdvance('M') == fm.horizontalAdvance('i')); // fixed pitch
    EXPECT_EQ(fntHint->FBitmap.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(fntHint->FBitmap.pixelColor(1, fntHint->height() - 2),
              QToolTip::palette().color(QPalette::ToolTipBase));
    EXPECT_EQ(fntHint->FBitmap.pixelColor(fntHint->width() - 1, 5), QColor(Qt::black));
    // Beside the pointer; mouse events go through to the view below; no focus taken.
    EXPECT_EQ(fntHint->pos(), QPoint(112, 112));
    EXPECT_TRUE(fntHint->windowFlags() & Qt::WindowTransparentForInput);
    EXPECT_TRUE(fntHint->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(fntHint->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_FALSE(fntHint->timerSon->isActive());

    // A section without lines: an empty hint of 4 x 4.
    TLinkPreview empty;
    empty.Kind = TPreviewKind::Text;
    ASSERT_TRUE(CreateHint(empty, "[e]", {0, 0}, &Player, Speaker));
    EXPECT_EQ(fntHint->size(), QSize(4, 4));
}

TEST_F(HintTest, PictureDrawnWithItsTransparentPixels) {
    TLinkPreview p;
    p.Kind = TPreviewKind::Picture;
    p.Picture.Allocate(3, 2, 24); // black: the transparent colour
    uint8_t* row = p.Picture.ScanLine(0);
    row[0] = 10, row[1] = 20, row[2] = 30; // (0, 0) opaque
    ASSERT_TRUE(CreateHint(p, "\"t\"", {0, 0}, &Player, Speaker));
    EXPECT_EQ(fntHint->size(), QSize(7, 6));
    EXPECT_EQ(fntHint->FBitmap.pixelColor(2, 2), QColor(30, 20, 10));
    EXPECT_EQ(fntHint->FBitmap.pixelColor(3, 2), QToolTip::palette().color(QPalette::ToolTipBase));
    EXPECT_EQ(fntHint->FBitmap.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(fntHint->FPlayer, nullptr); // a picture plays nothing
}

TEST_F(HintTest, SpeechPartsPlayInOrderAndTheirFilesGo) {
    TLinkPreview p;
    p.Kind = TPreviewKind::Text;
    p.Lines = {"string=\"one\"", "string2=\"two\"", "string3=\"three\""};
    p.Speech = {Speech("k.wav", 120), Speech("k2.wav", 120), Speech("k3.wav", 120)};
    ASSERT_TRUE(CreateHint(p, "[k]", {0, 0}, &Player, Speaker));
    TfntHint* h = fntHint;
    EXPECT_EQ(h->FPart, 1);
    EXPECT_TRUE(h->timerSon->isActive());
    EXPECT_EQ(h->timerSon->interval(), 50);
    EXPECT_EQ(Player.FileName, temp(1));
    EXPECT_EQ(h->FSounds, (std::vector<std::string>{temp(2), temp(3)}));
    EXPECT_EQ(Player.State(), TWavPlayer::TState::Playing);

    ASSERT_TRUE(WaitFor([&] { return h->FPart == 2; }));
    EXPECT_FALSE(exists(temp(1)));
    EXPECT_EQ(Player.FileName, temp(2));
    ASSERT_TRUE(WaitFor([&] { return h->FPart == 3; }));
    EXPECT_FALSE(exists(temp(2)));
    // After the last part: nothing bold, the timer off, every file gone.
    ASSERT_TRUE(WaitFor([&] { return !h->timerSon->isActive(); }));
    EXPECT_EQ(h->FPart, 4);
    EXPECT_FALSE(exists(temp(3)));
    EXPECT_TRUE(Player.FileName.empty());
    EXPECT_FALSE(Player.IsOpen());
}

TEST_F(HintTest, FreeingWhilePlayingDeletesThePlayingAndQueuedFiles) {
    TLinkPreview p;
    p.Kind = TPreviewKind::Text;
    p.Lines = {"x"};
    p.Speech = {Speech("a.wav", 2000), Speech("a2.wav", 2000)};
    ASSERT_TRUE(CreateHint(p, "[a]", {0, 0}, &Player, Speaker));
    ASSERT_TRUE(exists(temp(1)));
    ASSERT_TRUE(exists(temp(2)));
    FreeHint();
    EXPECT_EQ(fntHint, nullptr);
    EXPECT_FALSE(exists(temp(1)));
    EXPECT_FALSE(exists(temp(2)));
    EXPECT_FALSE(Player.IsOpen());
    EXPECT_TRUE(Player.FileName.empty());
}

TEST_F(HintTest, ThePlayerTakenByTheSoundPageIsLeftAlone) {
    TLinkPreview p;
    p.Kind = TPreviewKind::Text;
    p.Lines = {"x"};
    p.Speech = {Speech("b.wav", 2000), Speech("b2.wav", 2000)};
    ASSERT_TRUE(CreateHint(p, "[b]", {0, 0}, &Player, Speaker));
    // A tree selection stops the player, deletes its file and opens the Sound page's own.
    TTempDir dir;
    Player.Stop();
    Player.Close();
    fs::remove(fs::path(Player.FileName));
    Player.FileName = dir.Write("Vorkul.Wav", BuildWav(ToneSamples(300, 500))).string();
    Player.Open();
    int ticks = 0; // the hint's timer ticks meanwhile and starts nothing
    QObject::connect(fntHint->timerSon, &QTimer::timeout, [&ticks] { ++ticks; });
    ASSERT_TRUE(WaitFor([&] { return ticks >= 2; }));
    EXPECT_EQ(fntHint->FSounds.size(), 1u);
    FreeHint(); // then the page change frees the hint
    EXPECT_TRUE(Player.IsOpen());
    EXPECT_TRUE(exists(Player.FileName));
    EXPECT_FALSE(exists(temp(2)));
}

TEST_F(HintTest, SoundPlaysFromMemory) {
    TLinkPreview p;
    p.Kind = TPreviewKind::Sound;
    const std::string wav = BuildWav(ToneSamples(440, 100));
    p.SoundData.assign(wav.begin(), wav.end());
    ASSERT_TRUE(CreateHint(p, "\"door\"", {0, 0}, &Player, Speaker));
    EXPECT_EQ(fntHint->size(), QSize(24, 14)); // the speaker picture + 4
    EXPECT_TRUE(Player.FromMemory());
    EXPECT_TRUE(Player.FileName.empty());
    EXPECT_EQ(Player.State(), TWavPlayer::TState::Playing);
    // When it ends the timer stops; a window without lines is not redrawn.
    ASSERT_TRUE(WaitFor([&] { return !fntHint->timerSon->isActive(); }));
    EXPECT_EQ(fntHint->FPart, 0);
    EXPECT_FALSE(Player.IsOpen());

    // A sound that does not open: no window.
    TLinkPreview bad;
    bad.Kind = TPreviewKind::Sound;
    bad.SoundData = {'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v'};
    EXPECT_FALSE(CreateHint(bad, "\"bad\"", {0, 0}, &Player, Speaker));
    EXPECT_EQ(fntHint, nullptr);
}

// The pixels of line I's band of a text hint (3 + I line heights down, one line high, inside
// the frame) that are not the tooltip background, from column X0 on.
std::vector<QPoint> ink(const TfntHint& h, const QImage& Image, int I, int X0 = 1) {
    const int lh = QFontMetrics(h.FFont).height();
    const QColor bk = QToolTip::palette().color(QPalette::ToolTipBase);
    std::vector<QPoint> v;
    for (int y = 3 + I * lh; y < 3 + (I + 1) * lh && y < Image.height() - 1; ++y)
        for (int x = X0; x < Image.width() - 1; ++x)
            if (Image.pixelColor(x, y) != bk) v.emplace_back(x, y - I * lh);
    return v;
}
std::vector<QPoint> ink(const TfntHint& h, int I, int X0 = 1) {
    return ink(h, h.FBitmap, I, X0);
}

TEST_F(HintTest, TextLinesAreDrawnInTheirBands) {
    TLinkPreview p;
    p.Kind = TPreviewKind::Text;
    p.Lines = {"abc", "", "abc", "abd"};
    ASSERT_TRUE(CreateHint(p, "[t]", {0, 0}, &Player, Speaker));
    const TfntHint& h = *fntHint;
    const int adv = QFontMetrics(h.FFont).horizontalAdvance('M');
    const std::vector<QPoint> first = ink(h, 0);
    ASSERT_FALSE(first.empty()) << "no text drawn";
    EXPECT_TRUE(ink(h, 1).empty()) << "an empty line draws nothing";
    EXPECT_EQ(ink(h, 2), first) << "the same text one line height further down";
    EXPECT_NE(ink(h, 3), first) << "each line draws its own text";
    const QColor text = QToolTip::palette().color(QPalette::ToolTipText);
    bool inked = false;
    for (const QPoint& q : first) {
        EXPECT_GE(q.x(), 3);
        EXPECT_LE(q.x(), 3 + 3 * adv);
        inked = inked || h.FBitmap.pixelColor(q) == text;
    }
    EXPECT_TRUE(inked) << "written in the tooltip's text colour";

    // The part's line is drawn bold: the same words after "STRING1"/"STRING2" look alike
    // while no part plays and differ while part 1 does.
    TLinkPreview parts;
    parts.Kind = TPreviewKind::Text;
    parts.Lines = {"string1 abc", "string2 abc"};
    ASSERT_TRUE(CreateHint(parts, "[p]", {0, 0}, &Player, Speaker));
    const std::vector<QPoint> plain = ink(*fntHint, 0, 3 + 7 * adv);
    ASSERT_FALSE(plain.empty());
    EXPECT_EQ(ink(*fntHint, 1, 3 + 7 * adv), plain);
    fntHint->FPart = 1;
    fntHint->DrawLines();
    EXPECT_NE(ink(*fntHint, 0, 3 + 7 * adv), plain) << "part 1 bold";
    EXPECT_EQ(ink(*fntHint, 1, 3 + 7 * adv), plain) << "part 2 not";
}

// Records the speech part shown by each paint of the window, and the back buffer it shows.
class TPaintLog : public QObject {
public:
    std::vector<int> Parts;
    std::map<int, QImage> Shown; // by part, the last back buffer painted
    bool eventFilter(QObject* Object, QEvent* Event) override {
        if (Event->type() == QEvent::Paint) {
            const TfntHint* h = static_cast<TfntHint*>(Object);
            Parts.push_back(h->FPart);
            Shown[h->FPart] = h->FBitmap.copy();
        }
        return false;
    }
};

TEST_F(HintTest, EveryNewSpeechPartIsRepainted) {
    TLinkPreview p;
    p.Kind = TPreviewKind::Text;
    p.Lines = {"string=\"one\"", "string2=\"two\""};
    p.Speech = {Speech("r.wav", 150), Speech("r2.wav", 150)};
    TPaintLog log;
    ASSERT_TRUE(CreateHint(p, "[r]", {0, 0}, &Player, Speaker));
    fntHint->installEventFilter(&log);
    ASSERT_TRUE(WaitFor([&] { return !fntHint->timerSon->isActive(); }));
    // Speech part 2 is shown when the first file ends, and no part bold (3) after the last.
    ASSERT_TRUE(WaitFor([&] { return !log.Parts.empty() && log.Parts.back() == 3; }))
        << testing::PrintToString(log.Parts);
    ASSERT_NE(std::find(log.Parts.begin(), log.Parts.end(), 2), log.Parts.end())
        << testing::PrintToString(log.Parts);
    // What part 2 showed was drawn for it: its own line bold, the first line no longer.
    const QImage& second = log.Shown.at(2);
    const QImage& after = log.Shown.at(3); // nothing bold
    EXPECT_EQ(ink(*fntHint, second, 0), ink(*fntHint, after, 0)) << "part 1's line bold at part 2";
    EXPECT_NE(ink(*fntHint, second, 1), ink(*fntHint, after, 1)) << "part 2's line not bold";
}

// The player's file is deleted only when this window wrote it: a file the player holds
// from elsewhere stays on disk, whether the hint plays speech files or a sound in memory.
TEST_F(HintTest, AFileThePlayerHeldFromElsewhereStays) {
    const std::string wav = BuildWav(ToneSamples(440, 100));
    struct TRow {
        const char* Name;
        TPreviewKind Kind;
    };
    for (const TRow& r : {TRow{"speech", TPreviewKind::Text}, TRow{"sound", TPreviewKind::Sound}}) {
        SCOPED_TRACE(r.Name);
        TTempDir dir;
        Player.FileName = dir.Write("mine.wav", wav).string();
        Player.Open();
        TLinkPreview p;
        p.Kind = r.Kind;
        if (r.Kind == TPreviewKind::Sound)
            p.SoundData.assign(wav.begin(), wav.end());
        else
            p.Speech = {Speech("s.wav", 100)};
        ASSERT_TRUE(CreateHint(p, "[s]", {0, 0}, &Player, Speaker));
        EXPECT_TRUE(exists((dir.Path() / "mine.wav").string()));
        if (r.Kind == TPreviewKind::Sound)
            EXPECT_TRUE(Player.FromMemory());
        else
            EXPECT_EQ(Player.FileName, temp(1));
        ASSERT_TRUE(WaitFor([&] { return !fntHint->timerSon->isActive(); }));
        FreeHint();
        EXPECT_TRUE(exists((dir.Path() / "mine.wav").string()));
        EXPECT_FALSE(exists(temp(1))) << "the hint's own file is gone";
    }
}

} // namespace

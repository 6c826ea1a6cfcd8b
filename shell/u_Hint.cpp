// The hint window and its creator for link previews.
#include "shell/u_Hint.h"

#include "platform/qt/QtText.h"
#include "platform/qt/TempFolder.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

TfntHint* fntHint = nullptr;

namespace {

QColor infoBk() {
    return QToolTip::palette().color(QPalette::ToolTipBase);
}

// Black, with the tooltip background inside a one-pixel frame.
void frame(QImage& Image) {
    Image.fill(Qt::black);
    // An image of two pixels or less either way has no room inside the frame and stays black.
    if (Image.width() <= 2 || Image.height() <= 2) return;
    QPainter p(&Image);
    p.fillRect(QRect(1, 1, Image.width() - 2, Image.height() - 2), infoBk());
}

// Falls back to the primary screen when Pos lies on none, and to an empty rectangle when there is
// no screen at all.
THintRect screenArea(THintPoint Pos) {
    QScreen* s = QGuiApplication::screenAt(QPoint(Pos.X, Pos.Y));
    if (!s) s = QGuiApplication::primaryScreen();
    if (!s) return {};
    const QRect r = s->availableGeometry();
    return {r.left(), r.top(), r.width(), r.height()};
}

void place(TfntHint& Hint, THintPoint Pos) {
    const THintPoint p = HintPlacement(Pos, Hint.width(), Hint.height(), screenArea(Pos));
    Hint.move(p.X, p.Y);
}

void writeFile(const std::string& File, const TMemoryStream& Data) {
    std::ofstream out(std::filesystem::path(File), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(Data.Memory()), std::streamsize(Data.Size()));
    if (!out) throw std::runtime_error("Unable to write " + File);
}

} // namespace

// The error code overload keeps a missing or locked file from throwing, which matters because the
// window's destructor calls this.
void DeleteFileIfExists(const std::string& File) {
    if (File.empty()) return;
    std::error_code ec;
    std::filesystem::remove(std::filesystem::path(File), ec);
}

// ---- the window ----

TfntHint::TfntHint()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::BlankCursor);
    FFont = QFont(QStringList{"Courier New", "Liberation Mono", "DejaVu Sans Mono"});
    FFont.setStyleHint(QFont::TypeWriter);
    FFont.setFixedPitch(true);
    FFont.setPixelSize(13);
    setFont(FFont);
    resize(468, 315);
    FBitmap = QImage(width(), height(), QImage::Format_RGB32);
    timerSon = new QTimer(this);
    timerSon->setInterval(50);
    connect(timerSon, &QTimer::timeout, this, [this] { timerSonTimer(); });
}

TfntHint::~TfntHint() {
    timerSon->stop();
    // For a picture FBitmap only points into FPixels' memory, so it is dropped first. The player
    // is then released before the files go, and FSounds by now holds just the parts whose turn
    // never came.
    FBitmap = QImage();
    FPixels = TBitmap();
    releasePlayer();
    for (const std::string& f : FSounds) DeleteFileIfExists(f);
    FSounds.clear();
    FLines.clear();
}

void TfntHint::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(QRect(0, 0, width(), height()), FBitmap);
}

void TfntHint::DrawLines() {
    frame(FBitmap);
    if (FLines.empty()) return;
    QPainter p(&FBitmap);
    p.setPen(QToolTip::palette().color(QPalette::ToolTipText));
    QFont bold = FFont;
    bold.setBold(true);
    const std::vector<bool> b = HintBoldLines(FLines, FPart);
    const int lineHeight = QFontMetrics(FFont).height();
    const int ascent = QFontMetrics(FFont).ascent();
    for (size_t i = 0; i < FLines.size(); ++i) {
        p.setFont(b[i] ? bold : FFont);
        // drawText takes the baseline, hence the ascent: with a line height of 15 and an ascent of
        // 11, the third line is drawn at y = 3 + 30 + 11 = 44.
        p.drawText(3, 3 + int(i) * lineHeight + ascent, ToQString(FLines[i]));
    }
}

// The player is shared, so having started a sound is not enough: it must still hold that sound. A
// file is recognised by its name, a sound in memory by the player's memory state together with an
// empty name.
bool TfntHint::OwnsPlayer() const {
    if (!FPlayer) return false;
    if (FPlayerMemory) return FPlayer->FromMemory() && FPlayer->FileName.empty();
    return !FPlayerFile.empty() && FPlayer->FileName == FPlayerFile;
}

// Closes the sound before deleting its file, since Windows can refuse to delete an open one. For a
// sound in memory the name is empty and nothing is deleted. The marks are cleared even when
// another user has taken the player, so this window makes no later claim on it.
void TfntHint::releasePlayer() {
    if (OwnsPlayer()) {
        FPlayer->Stop();
        FPlayer->Close();
        DeleteFileIfExists(FPlayer->FileName);
        FPlayer->FileName.clear();
    }
    FPlayerFile.clear();
    FPlayerMemory = false;
}

// Starts the first queued part that plays and returns false when none is left. FPart counts
// skipped parts as well: if the first of three fails, it is 2 while the second plays.
bool TfntHint::PlayNext() {
    while (FPlayer && !FSounds.empty()) {
        const std::string file = FSounds.front();
        FSounds.erase(FSounds.begin());
        ++FPart;
        FPlayer->Stop();
        FPlayer->Close();
        FPlayer->FileName = file;
        try {
            FPlayer->Open();
            FPlayer->Play();
        } catch (const std::exception&) {
            // A part that does not play is skipped, silently.
            FPlayer->Close();
            FPlayer->FileName.clear();
            DeleteFileIfExists(file);
            continue;
        }
        FPlayerFile = file;
        return true;
    }
    return false;
}

bool TfntHint::PlayData(std::vector<uint8_t> Data) {
    if (!FPlayer) return false;
    // A file the player holds from another user is theirs: only this window's own goes.
    releasePlayer();
    FPlayer->Stop();
    FPlayer->Close();
    // OwnsPlayer accepts a sound in memory only while the name is empty, so a name left by an
    // earlier user must go.
    FPlayer->FileName.clear();
    try {
        FPlayer->OpenData(std::move(Data));
        FPlayer->Play();
    } catch (const std::exception&) {
        FPlayer->Close();
        return false;
    }
    FPlayerMemory = true;
    return true;
}

void TfntHint::timerSonTimer() {
    // 1: still playing, or the player no longer holds this window's sound.
    if (!OwnsPlayer() || FPlayer->State() == TWavPlayer::TState::Playing) return;
    // Ownership and state were tested above, so this deletes the finished part's file before
    // PlayNext loads another into the player.
    releasePlayer();  // 2: the sound has ended
    if (PlayNext()) { // 3
        DrawLines();
        update();
        return;
    }
    timerSon->stop(); // 4: after the last part no line is bold
    if (!FLines.empty()) {
        ++FPart;
        DrawLines();
        update();
    }
}

// ---- the creator ----

void FreeHint() {
    TfntHint* h = fntHint;
    // Cleared before the delete, so that fntHint never points to a window being destroyed.
    fntHint = nullptr;
    delete h;
}

void MoveHint(THintPoint Pos) {
    if (fntHint) place(*fntHint, Pos);
}

bool CreateHint(TLinkPreview& Preview, const std::string& Key, THintPoint Pos, TWavPlayer* Player,
                const QImage& Speaker) {
    // The old window goes first because the speech files reuse the same names: its destructor, run
    // later, would delete the new window's files and could stop its sound. The new one belongs to
    // the local pointer until it is complete, so a false return or an exception destroys it and
    // leaves no hint. Preview's lines and sound data are moved out.
    FreeHint();
    auto hint = std::make_unique<TfntHint>();
    TfntHint& h = *hint;
    bool playing = false;
    switch (Preview.Kind) {
    case TPreviewKind::Text: {
        h.FPlayer = Player;
        h.FLines = std::move(Preview.Lines);
        const QFontMetrics fm(h.FFont);
        size_t longest = 0;
        for (const std::string& l : h.FLines) longest = std::max(longest, l.size());
        // The 4 covers the margins: with an advance of 8, a height of 15 and three lines of at
        // most 20 bytes, the image is 164 by 49.
        h.FBitmap = QImage(fm.horizontalAdvance('M') * int(longest) + 4,
                           fm.height() * int(h.FLines.size()) + 4, QImage::Format_RGB32);
        // The speech parts, written where the run keeps its temporary files.
        int n = 0;
        for (TTreeNode* node : Preview.Speech) {
            ++n;
            try {
                const std::string file = RunTempFolder() + "Vorkul" + std::to_string(n) + ".Wav";
                TMemoryStream data;
                PreviewNodeReader(data, node);
                writeFile(file, data);
                h.FSounds.push_back(file);
            } catch (const std::exception&) {
                // A part that cannot be written is left out.
            }
        }
        h.FPart = 0;
        playing = h.PlayNext();
        // PlayNext has counted the parts that failed, so the count returns to the state before any
        // speech.
        if (!playing) h.FPart = 0;
        h.DrawLines();
        break;
    }
    case TPreviewKind::Picture: {
        // Framed and keyed in one pass; the back buffer shows those pixels as they are.
        const QColor bk = infoBk();
        // The background is packed as red, green, blue from the high byte down: 255, 255, 225
        // gives 0xFFFFE1.
        h.FPixels = ComposeHintPicture(Preview.Picture, Preview.Skin,
                                       uint32_t(bk.red()) << 16 | uint32_t(bk.green()) << 8 |
                                           uint32_t(bk.blue()));
        // This constructor copies no pixels, so FPixels must stay unchanged for as long as FBitmap
        // is in use.
        h.FBitmap = QImage(h.FPixels.Pixels.data(), h.FPixels.Width, h.FPixels.Height,
                           qsizetype(h.FPixels.Stride), QImage::Format_RGB32);
        break;
    }
    case TPreviewKind::Sound: {
        h.FPlayer = Player;
        h.FBitmap = QImage(Speaker.width() + 4, Speaker.height() + 4, QImage::Format_RGB32);
        frame(h.FBitmap);
        {
            QPainter p(&h.FBitmap);
            p.drawImage(2, 2, Speaker);
        }
        // A sound hint appears only if its sound starts; otherwise the window is discarded here.
        if (!h.PlayData(std::move(Preview.SoundData))) return false;
        playing = true;
        break;
    }
    default:
        return false;
    }
    // Sized before place, which reads the window's width and height to choose the position.
    h.resize(h.FBitmap.size());
    h.FKey = Key;
    place(h, Pos);
    fntHint = hint.release();
    fntHint->show();
    // The timer notices the end of a sound, so a silent hint does not need it.
    if (playing) fntHint->timerSon->start();
    return true;
}

#pragma once
// The hint window: a small frameless window beside the pointer showing a link's preview
// (text lines, the line of the speech part playing in bold; a picture; the speaker while a
// sound plays). It takes no focus and lets the mouse through to the script view below; its
// timer plays a queue of speech files one after another.
#include "platform/qt/SoundLib.h"
#include "script/u_ScriptPreview.h"

#include <QFont>
#include <QImage>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QTimer;

class TfntHint : public QWidget {
    Q_OBJECT
public:
    TfntHint();           // FormCreate
    ~TfntHint() override; // FormDestroy: the player stopped, its file and the queue deleted

    // Redraws the back buffer from FLines and FPart (the caller then repaints the window).
    void DrawLines();
    // Every 50 ms while enabled: when the playing file has ended, the next one starts.
    void timerSonTimer();
    // Starts the next queued file (FPart counts it); a file that does not open is deleted
    // and skipped. False when none is left.
    bool PlayNext();
    // Plays a sound held in memory on FPlayer; false when it does not open. Of the file the
    // player held, only one this window wrote is deleted.
    bool PlayData(std::vector<uint8_t> Data);
    // The player still holds what this window gave it.
    bool OwnsPlayer() const;

    std::string FKey;                 // the token text the window was built for
    QImage FBitmap;                   // back buffer, 32 bits a pixel; the window's size is its size
    std::vector<std::string> FSounds; // temporary WAV files still to play, in order
    std::vector<std::string> FLines;  // what DrawLines writes
    TWavPlayer* FPlayer = nullptr;    // the main window's mpWav player; none: plays nothing
    int FPart = 0;                    // the speech part playing, from 1; 0 none
    QTimer* timerSon = nullptr;       // 50 ms, off at start
    QFont FFont;                      // the window's fixed-pitch font
    TBitmap FPixels; // a picture's back buffer pixels (FBitmap shows them in place)

protected:
    void paintEvent(QPaintEvent* Event) override; // FormPaint

private:
    void releasePlayer();
    std::string FPlayerFile;    // the file this window handed the player
    bool FPlayerMemory = false; // the player plays this window's sound from memory
};

// The one hint window, or none.
extern TfntHint* fntHint;
// Frees the hint window (when there is one); fntHint becomes none.
void FreeHint();
// Files that could not be deleted are left; this deletes one when it exists.
void DeleteFileIfExists(const std::string& File);

// The creator: builds fntHint for a preview, sized, drawn and placed beside Pos (screen
// pixels). Speech entries are written to the run's temporary folder as "Vorkul" + n +
// ".Wav" and queued; a sound plays from memory. Player: the main window's mpWav player.
// Speaker: the Sound page's speaker picture. False (no window) when a sound does not open.
bool CreateHint(TLinkPreview& Preview, const std::string& Key, THintPoint Pos, TWavPlayer* Player,
                const QImage& Speaker);
// Moves fntHint beside Pos.
void MoveHint(THintPoint Pos);

#pragma once
// The widgets of the Image and Sound pages: img (the centred picture) and mpWav (the
// media player's Play, Pause and Stop buttons over the WAV player).
#include "platform/qt/SoundLib.h"
#include "shell/u_Picture.h"

#include <QImage>
#include <QWidget>
#include <functional>

class QToolButton;

// img: draws its picture centred; with transparency on, the picture's black pixels are
// not drawn and the page shows through.
class TImageView : public QWidget {
    Q_OBJECT
public:
    explicit TImageView(QWidget* Parent = nullptr);
    // Takes the picture (in its own pixel format) and shows it.
    void SetPicture(TBitmap Picture);
    const TBitmap& Picture() const { return FPicture; }
    void SetTransparent(bool On);
    bool Transparent() const { return FTransparent; }
    // What is drawn now (opaque, or with black keyed out).
    const QImage& Shown() const;

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    TBitmap FPicture;
    QImage FOpaque;
    QImage FKeyed;
    bool FTransparent = false;
};

enum class TMPBtnType { btPlay, btPause, btStop };

// mpWav: the three buttons of the media player over one TWavPlayer.
class TMediaPlayerBar : public QWidget {
    Q_OBJECT
public:
    explicit TMediaPlayerBar(QWidget* Parent = nullptr);
    TWavPlayer Player;
    // Runs before a button is carried out; clearing DoDefault skips the player's own action.
    std::function<void(TMPBtnType Button, bool& DoDefault)> OnClick;
    // Presses a button as the user does.
    void Click(TMPBtnType Button);
    static constexpr int ButtonsWidth = 85;

private:
    QToolButton* FButtons[3] = {};
};

// imgSon's picture: a loudspeaker.
QPixmap MakeSpeakerPicture();

/*
 * Paints a picture, drives a sound player and draws the small images they need straight from
 * shapes. The image view turns its bitmap into an opaque and, when wanted, a black-keyed image,
 * and painting merely picks one of the two. The button bar sends each click through one method,
 * which lets a hook act or veto first and then commands the player.
 */
#include "shell/u_MainPages.h"

#include "shell/u_Guard.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

// ---- img ----

TImageView::TImageView(QWidget* Parent) : QWidget(Parent) {
    // No background of its own: where nothing is drawn, the page shows through.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

// Both images are made in locals before a field changes, so an exception in the conversion leaves
// the old picture whole. With transparency off, the null FKeyed drops the previous picture's keyed
// image, and SetTransparent makes the new one on demand.
void TImageView::SetPicture(TBitmap Picture) {
    QImage opaque = PictureToImage(Picture);
    QImage keyed = FTransparent ? KeyOutBlack(opaque) : QImage();
    FPicture = std::move(Picture);
    FOpaque = std::move(opaque);
    FKeyed = std::move(keyed);
    update();
}

// The keyed picture is made here, where an error can be reported, never while painting.
void TImageView::SetTransparent(bool On) {
    // The flag is set last: if keying throws, the view stays in its old mode.
    if (On && FKeyed.isNull()) FKeyed = KeyOutBlack(FOpaque);
    FTransparent = On;
    update();
}

const QImage& TImageView::Shown() const {
    return FTransparent ? FKeyed : FOpaque;
}

void TImageView::paintEvent(QPaintEvent*) {
    const QImage& img = Shown();
    if (img.isNull()) return;
    QPainter p(this);
    // Drawn unscaled: an image 300 wide in a view 200 wide starts at -50 and loses 50 pixels on
    // each side.
    p.drawImage((width() - img.width()) / 2, (height() - img.height()) / 2, img);
}

// ---- mpWav ----

namespace {
QIcon buttonIcon(TMPBtnType kind) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 30, 30));
    switch (kind) {
    case TMPBtnType::btPlay: {
        QPolygon tri;
        tri << QPoint(4, 2) << QPoint(13, 8) << QPoint(4, 14);
        p.drawPolygon(tri);
        break;
    }
    case TMPBtnType::btPause:
        p.drawRect(4, 3, 3, 10);
        p.drawRect(9, 3, 3, 10);
        break;
    case TMPBtnType::btStop:
        p.drawRect(4, 4, 8, 8);
        break;
    }
    return QIcon(pm);
}
} // namespace

TMediaPlayerBar::TMediaPlayerBar(QWidget* Parent) : QWidget(Parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    const TMPBtnType kinds[3] = {TMPBtnType::btPlay, TMPBtnType::btPause, TMPBtnType::btStop};
    const char* names[3] = {"Play", "Pause", "Stop"};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QToolButton(this);
        b->setIcon(buttonIcon(kinds[i]));
        b->setToolTip(names[i]);
        b->setFixedSize(27, 23);
        row->addWidget(b);
        const TMPBtnType kind = kinds[i];
        // The handler copies kind, as it outlives this pass of the loop.
        connect(b, &QToolButton::clicked, this, [this, kind] { Guard([&] { Click(kind); }); });
        FButtons[i] = b;
    }
    setFixedSize(ButtonsWidth, 23);
}

void TMediaPlayerBar::Click(TMPBtnType Button) {
    bool doDefault = true;
    if (OnClick) OnClick(Button, doDefault);
    // IsOpen is asked after the hook, so a hook that opens the sound has it played by the same
    // click.
    if (!doDefault || !Player.IsOpen()) return;
    switch (Button) {
    case TMPBtnType::btPlay:
        Player.Play();
        break;
    case TMPBtnType::btPause:
        Player.Pause();
        break;
    case TMPBtnType::btStop:
        Player.Stop();
        break;
    }
}

// ---- imgSon ----

QPixmap MakeSpeakerPicture() {
    QPixmap pm(64, 64);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(40, 40, 40), 2));
    p.setBrush(QColor(90, 110, 160));
    QPolygon cone;
    cone << QPoint(10, 24) << QPoint(20, 24) << QPoint(34, 12) << QPoint(34, 52) << QPoint(20, 40)
         << QPoint(10, 40);
    p.drawPolygon(cone);
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree: from -50 through 100 degrees, so the waves
    // open to the right.
    p.drawArc(QRect(30, 20, 16, 24), -50 * 16, 100 * 16);
    p.drawArc(QRect(28, 12, 28, 40), -50 * 16, 100 * 16);
    return pm;
}

/*
 * Builds a topmost progress window whose logo and marker are painted in code. The constructor puts
 * both pixmaps into labels and masks the window from the logo and the panel's rectangle. During
 * long work the caller sets FMax, then calls SetProgress, which moves the marker and runs pending
 * events so that the change is painted. SetCaption changes the text without running events.
 */
#include "shell/u_Wait.h"

#include "platform/qt/QtText.h"

#include <QBitmap>
#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRegion>
#include <QScreen>
#include <algorithm>

// Handlers of pending input and timers run inside this call, so they can reach the state of the
// work that is still under way.
void ProcessMessages() {
    QCoreApplication::processEvents();
}

namespace {
constexpr int LogoHeight = 181;
// Three rows separate the logo from the panel, and 184 + 34 gives the form height of 218, so these
// values must change together.
constexpr int PanelTop = 184;
constexpr int PanelHeight = 34;
const QColor SkyBlue(166, 202, 240);
} // namespace

QPixmap MakeWaitLogo() {
    QPixmap pm(TfntWait::FormWidth, LogoHeight);
    // The constructor's mask is keyed on this exact white; change both together.
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // A stone tablet with a rounded top, standing on the caption panel.
    QPainterPath stone;
    stone.moveTo(14, LogoHeight);
    stone.lineTo(14, 70);
    // The control points lie at y = 10 but the curve only reaches (70 + 30 + 30 + 70) / 8 = 25 at
    // its crest.
    stone.cubicTo(14, 10, 282, 10, 282, 70);
    stone.lineTo(282, LogoHeight);
    stone.closeSubpath();
    QLinearGradient rock(0, 10, 0, LogoHeight);
    rock.setColorAt(0, QColor(120, 112, 98));
    rock.setColorAt(1, QColor(58, 52, 44));
    p.setPen(QPen(QColor(30, 26, 22), 3));
    p.setBrush(rock);
    p.drawPath(stone);
    // A glowing rune ring.
    QRadialGradient glow(148, 78, 46);
    glow.setColorAt(0, QColor(255, 214, 120));
    glow.setColorAt(0.6, QColor(214, 120, 30));
    glow.setColorAt(1, QColor(90, 40, 10, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(QPointF(148, 78), 46, 46);
    p.setPen(QPen(QColor(250, 236, 190), 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(148, 78), 30, 30);
    for (int i = 0; i < 6; ++i) { // six strokes across the ring
        // Saving and restoring keeps the rotations from adding up: stroke 2 stands at 120 degrees,
        // not at 0 + 60 + 120.
        p.save();
        p.translate(148, 78);
        p.rotate(i * 60);
        p.drawLine(QPointF(0, -22), QPointF(0, -36));
        p.restore();
    }
    // The name, carved.
    QFont f("DejaVu Serif");
    f.setPixelSize(30);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(20, 16, 12));
    // The dark copy, 2 pixels right and down, must come first so that the light letters cover it.
    p.drawText(QRect(0, 128, TfntWait::FormWidth, 40).translated(2, 2), Qt::AlignCenter, "VORKUL");
    p.setPen(QColor(236, 222, 186));
    p.drawText(QRect(0, 128, TfntWait::FormWidth, 40), Qt::AlignCenter, "VORKUL");
    return pm;
}

QPixmap MakeWaitMarker() {
    QPixmap pm(TfntWait::MarkerWidth, TfntWait::MarkerHeight);
    // The same colour as the caption panel, so the corners around the arrow do not show as a box.
    pm.fill(SkyBlue);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // A flame-coloured arrow pointing the way the marker travels.
    QPainterPath arrow;
    arrow.moveTo(3, 6);
    arrow.lineTo(16, 6);
    arrow.lineTo(16, 1);
    arrow.lineTo(27, 15);
    arrow.lineTo(16, 29);
    arrow.lineTo(16, 24);
    arrow.lineTo(3, 24);
    arrow.closeSubpath();
    QLinearGradient fire(0, 0, 29, 0);
    fire.setColorAt(0, QColor(200, 60, 10));
    fire.setColorAt(1, QColor(255, 200, 60));
    p.setPen(QPen(QColor(80, 24, 4), 1.5));
    p.setBrush(fire);
    p.drawPath(arrow);
    return pm;
}

TfntWait::TfntWait(QWidget* Owner)
    : QWidget(Owner, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    // Override cursors form a stack; the destructor must pop exactly this one.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    setFixedSize(FormWidth, FormHeight);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    const QPixmap logo = MakeWaitLogo();
    imgLogo = new QLabel(this);
    imgLogo->setGeometry(0, 0, FormWidth, LogoHeight);
    imgLogo->setPixmap(logo);

    pnlGo = new QLabel(this);
    pnlGo->setGeometry(0, PanelTop, FormWidth, PanelHeight);
    pnlGo->setFrameStyle(QFrame::Box | QFrame::Plain);
    pnlGo->setLineWidth(1);
    pnlGo->setAlignment(Qt::AlignCenter);
    pnlGo->setAutoFillBackground(true);
    QPalette panel = pnlGo->palette();
    panel.setColor(QPalette::Window, SkyBlue);
    panel.setColor(QPalette::WindowText, Qt::black);
    pnlGo->setPalette(panel);
    QFont bold("MS Sans Serif");
    bold.setPixelSize(13);
    bold.setBold(true);
    pnlGo->setFont(bold);

    // As a child of the panel the marker uses the panel's coordinates, at y = (34 - 30) / 2 = 2,
    // and is drawn over the caption.
    imgGo = new QLabel(pnlGo);
    imgGo->setPixmap(MakeWaitMarker());
    imgGo->setGeometry(0, (PanelHeight - MarkerHeight) / 2, MarkerWidth, MarkerHeight);

    // White is see-through: the window takes the shape of the logo and the panel.
    QRegion shape(logo.createMaskFromColor(Qt::white, Qt::MaskOutColor));
    // The logo's mask ends at row 181, so without this the panel would be clipped away.
    shape += QRegion(0, PanelTop, FormWidth, PanelHeight);
    setMask(shape);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

TfntWait::~TfntWait() {
    QGuiApplication::restoreOverrideCursor();
}

// An FMax below 1 counts as 1, and Step is held within 0 to max - 1. With FMax 10 the travel is
// 267 pixels: step 5 gives x = 133, and step 10 is held at 9, giving 240. The product is formed in
// long long so that large steps cannot overflow int.
void TfntWait::SetProgress(int Step) {
    const int max = std::max(FMax, 1);
    const long long step = std::clamp<long long>(Step, 0, max - 1);
    imgGo->move(int(step * (FormWidth - MarkerWidth) / max), imgGo->y());
    ProcessMessages();
}

// The new text is painted when events next run, for example in the following SetProgress.
void TfntWait::SetCaption(const std::string& Text) {
    pnlGo->setText(ToQString(Text));
}

// The leading :: selects the free function; without it this method would call itself without end.
void TfntWait::ProcessMessages() {
    ::ProcessMessages();
}

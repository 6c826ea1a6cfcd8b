#pragma once
// Watching the render loop without asking it for frames: a second panel whose picture always
// moves (its frames measure time in screen refreshes), and a count of the pictures a panel
// draws.
#include "scene/u_OglView.h"
#include "tests/support/WaitForPaint.h"

#include <QWidget>

#include <functional>

// A small panel on a window of its own, in the screen's top left corner (away from the
// window under test, which it neither covers nor takes the focus from). Its loop draws a
// frame every refresh: Tick(n) runs the event loop for n refreshes, time enough for a panel
// that was asked for a frame to draw it.
class TFrameClock {
public:
    TFrameClock() : FPanel(new TOglPanel(&FWindow)) {
        FWindow.setAttribute(Qt::WA_ShowWithoutActivating);
        FWindow.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
        FWindow.setGeometry(0, 0, 40, 30);
        FPanel->setGeometry(0, 0, 40, 30);
        FPanel->Moving = [] { return true; };
        FWindow.show();
        FPanel->OnPageShown(true);
    }
    ~TFrameClock() { FPanel->OnPageShown(false); }
    TFrameClock(const TFrameClock&) = delete;
    TFrameClock& operator=(const TFrameClock&) = delete;
    // Runs until the clock has drawn Frames more frames; false when it stopped.
    bool Tick(int Frames) { return WaitForFrames(*FPanel, Frames); }

private:
    QWidget FWindow;
    TOglPanel* FPanel;
};

// Counts the passes of Panel from now on: the loop's frames and the pictures Qt has it draw
// for a resize or an expose (the window's other repaints put the panel's last picture on the
// screen again without drawing it). It wraps the panel's sources and gives them back at the
// end; a source set meanwhile is not counted.
class TDrawCount {
public:
    explicit TDrawCount(TOglPanel& Panel)
        : FPanel(Panel), FModel(Panel.ModelSource), FLevel(Panel.DrawLevel) {
        if (FModel)
            Panel.ModelSource = [this] {
                ++Count;
                return FModel();
            };
        if (FLevel)
            Panel.DrawLevel = [this](int32_t Frame) {
                ++Count;
                return FLevel(Frame);
            };
    }
    ~TDrawCount() {
        FPanel.ModelSource = FModel;
        FPanel.DrawLevel = FLevel;
    }
    TDrawCount(const TDrawCount&) = delete;
    TDrawCount& operator=(const TDrawCount&) = delete;
    int Count = 0;

private:
    TOglPanel& FPanel;
    std::function<T3DObject*()> FModel;
    std::function<int32_t(int32_t)> FLevel;
};

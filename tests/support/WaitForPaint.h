#pragma once
// Waiting on what reaches the screen: a repaint of a widget, frames of an OpenGL panel.
#include "tests/support/WaitFor.h"

#include <QEvent>
#include <QOpenGLWidget>
#include <QWidget>

// Asks Widget for a repaint and runs the event loop until it has been painted and put on the
// screen; true when it has.
inline bool WaitForRepaint(QWidget& Widget) {
    struct TPaints : QObject {
        int Count = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++Count;
            return false;
        }
    } paints;
    Widget.installEventFilter(&paints);
    Widget.update();
    const bool done = WaitFor([&] { return paints.Count > 0; });
    Widget.removeEventFilter(&paints);
    return done;
}

// Asks Panel for a frame and runs the event loop until Frames frames drawn after this call
// have been put on the screen (the first of them shows the state of this moment); true when
// they have. More than one frame comes only while something keeps asking (the render loop).
inline bool WaitForFrames(QOpenGLWidget& Panel, int Frames = 1) {
    int drawn = 0;
    const QMetaObject::Connection counting =
        QObject::connect(&Panel, &QOpenGLWidget::frameSwapped, [&drawn] { ++drawn; });
    Panel.update();
    const bool done = WaitFor([&] { return drawn >= Frames; });
    QObject::disconnect(counting);
    return done;
}

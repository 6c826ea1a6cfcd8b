#pragma once
// A picture that answers a left click released over it: the toolbar images of the Script page
// and the history's Back and Forward buttons.
#include <QLabel>
#include <QMouseEvent>
#include <functional>

class TClickImage : public QLabel {
public:
    using QLabel::QLabel;
    std::function<void()> OnClick;

protected:
    void mouseReleaseEvent(QMouseEvent* Event) override {
        QLabel::mouseReleaseEvent(Event);
        if (Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint()) &&
            OnClick)
            OnClick();
    }
};

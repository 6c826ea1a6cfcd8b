#pragma once
// The wait window: a borderless window with the logo, a status caption and a marker that
// travels along the caption panel while long work runs.
#include "archive/u_Pak.h"

#include <QWidget>

class QLabel;

// The one helper that lets pending events run (repaints, input) during long work.
void ProcessMessages();

// The logo of the wait window (296 x 181), drawn by the program; white is see-through.
QPixmap MakeWaitLogo();
// The marker (29 x 30), drawn by the program.
QPixmap MakeWaitMarker();

class TfntWait : public QWidget, public IReloadProgress {
    Q_OBJECT
public:
    // The hourglass cursor shows for as long as a wait window exists.
    explicit TfntWait(QWidget* Owner = nullptr);
    ~TfntWait() override;

    // Moves the marker to Step of FMax (the panel's width less the marker's) and lets the
    // window repaint.
    void SetProgress(int Step);

    void SetCaption(const std::string& Text) override; // Windows-1252 text
    void ProcessMessages() override;

    int FMax = 1; // progress steps, set before the first step

    QLabel* imgLogo = nullptr;
    QLabel* pnlGo = nullptr;
    QLabel* imgGo = nullptr;

    static constexpr int FormWidth = 296;
    static constexpr int FormHeight = 218;
    static constexpr int MarkerWidth = 29;
    static constexpr int MarkerHeight = 30;
};

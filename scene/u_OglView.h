#pragma once
// The 3D page's OpenGL panel pnlOgl and its render loop.
//
// The main window wires it in:
//   PrepareOpenGL() in main, before the QApplication is made;
//   Create3DView(tb3D) when the window is made (sets up OpenGL and the camera);
//   OnPageShown(true/false) when the 3D page becomes active or is left (while it is shown,
//   the loop draws what changes, at most a frame every screen refresh);
//   Invalidate() wherever what the page shows changes;
//   ModelSource, LevelLoaded/DrawLevel, DebugView, Moving, CaptionText, OnCaption and OnError
//   below;
//   DoneOpenGL() when the window closes.
#include <QElapsedTimer>
#include <QOpenGLWidget>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <string>

class T3DObject;

class TOglPanel : public QOpenGLWidget {
public:
    explicit TOglPanel(QWidget* Parent = nullptr);
    ~TOglPanel() override;

    // What a pass draws: a loaded level first (LevelLoaded true: DrawLevel(frame) draws it and
    // returns the number of visible rooms), else the model that ModelSource returns when it
    // is loaded. DebugView true draws a level from the observer with the frustum lines.
    std::function<T3DObject*()> ModelSource;
    std::function<bool()> LevelLoaded;
    std::function<int32_t(int32_t Frame)> DrawLevel;
    std::function<bool()> DebugView;
    // True while the picture changes by itself (a playing animation): after each frame the
    // loop asks for the next one refresh later. Otherwise a frame is drawn only when asked
    // for (Invalidate, a page change, a resize or an expose), and a still picture costs
    // nothing.
    std::function<bool()> Moving;
    // The window's FCaptionText, the caption's base text (not owned; none: empty): a drawn
    // level frame writes its number of visible rooms there.
    std::string* CaptionText = nullptr;
    // Sets the window caption (the base text with the frame rate while the page is shown).
    std::function<void(const std::string&)> OnCaption;
    // Shows the text of an error raised while drawing (a message box when not set). The
    // loop stops after such a frame and resumes with the next update or page change.
    std::function<void(const std::string&)> OnError;

    // The 3D page became active (the loop runs, the frame rate shows) or was left (the loop
    // stops and the caption goes back to the base text).
    void OnPageShown(bool Shown);
    bool PageShown() const { return FPageShown; }
    // What the page shows changed (the camera, the model, a toolbar setting, what is loaded):
    // the loop draws a frame one refresh after its last one began, or at once when that is
    // longer ago. Requests before that frame make one frame; off the page the next showing
    // draws.
    void Invalidate();
    // Restarts the animation clock (FAnimStart := now) and draws from the new time.
    void RestartAnimation();
    // Viewport and projection for the panel's size (resize and splitter moves).
    void SetupProjection();
    // Every 500 ms while the page is shown: the caption with the rate of the frames drawn
    // (0 on a still page).
    void FPSTimerTimer();
    // The frame number of the current clock.
    int32_t CurrentFrame() const;
    // The time between two frames of the loop, in milliseconds: one refresh of the panel's
    // screen (60 Hz when the screen does not say).
    double RefreshInterval() const;

    // Every face drawn as lines, front and back (the wireframe switch of the level toolbar).
    bool FPolygonLines = false;
    uint32_t FAnimStart = 0;
    uint32_t FAnimTime = 0;
    int FFrameCount = 0; // frames drawn since the last frame-rate caption
    QTimer FPSTimer;
    // Asks for the loop's next frame one refresh interval after the last one began; runs only
    // while a frame is due.
    QTimer FFrameTimer;

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    // Qt draws the panel at once when it is resized; that picture is no frame of the render
    // loop (it neither counts nor writes the visible rooms into the caption).
    void resizeEvent(QResizeEvent* Event) override;

private:
    bool pass();
    void scheduleNext();
    void projection(int w, int h);
    std::string caption() const;
    bool FPageShown = false;
    bool FResizing = false;
    bool FInvalid = false;     // a change waits for its frame
    bool FFrameAsked = false;  // the frame timer asked Qt for a frame that is not drawn yet
    QElapsedTimer FFrameStart; // when the loop's last frame began
};

// The panel of the 3D page; none before Create3DView.
extern TOglPanel* pnlOgl;
// What the 3D page shows changed: the panel, when there is one, draws it again.
inline void Redraw3DPage() {
    if (pnlOgl) pnlOgl->Invalidate();
}

// Shared OpenGL contexts and the default surface format (compatibility profile, double
// buffered RGBA with a depth buffer). Call in main before the QApplication is made.
void PrepareOpenGL();
// Makes pnlOgl on Parent and sets OpenGL up (InitOpenGL); returns the panel.
TOglPanel* Create3DView(QWidget* Parent);
// Set-up and release; a second call of either does nothing.
void InitOpenGL(TOglPanel* Panel);
void DoneOpenGL();
// The millisecond tick counter of the animation clock.
uint32_t TickCount();

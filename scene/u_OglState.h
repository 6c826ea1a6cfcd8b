#pragma once
// The one shared OpenGL context of the 3D scene, seen from code that does not use Qt.
#include <cstdint>

// Set while the 3D view is set up (between InitOpenGL and DoneOpenGL).
extern bool GLInitialized;

// Makes the shared context: one context in the application's share group (and so sharing
// textures with the 3D panel's context) on an offscreen surface. Null when it works, else
// what failed. A second call does nothing; MakeGLCurrent makes it on first use.
const char* CreateGLContext();
// Makes a context of ours current: the one current already when it is ours (the 3D panel's
// while it draws, or the shared context), else the shared context. A context that we did not
// make (Qt's own, which puts the windows on the screen) is never used and never changed.
// False when there is no OpenGL (no application, no display).
bool MakeGLCurrent();
// The 3D panel's own context, current: ours from now on. Gives it the start-up state the
// first time, and forgets LastTexture when the current context is not the one whose
// bindings it names.
void AdoptGLContext();
// The start-up state the drawing expects; run once on every context of ours.
void InitGLState();
// The colour the 3D panel is cleared to, as a system colour value (red in the low byte).
uint32_t ButtonFaceColor();

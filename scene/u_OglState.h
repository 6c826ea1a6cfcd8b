#pragma once
// The one shared OpenGL context of the 3D scene, seen from code that does not use Qt.
#include <cstdint>

// Set while the 3D view is set up (between InitOpenGL and DoneOpenGL).
extern bool GLInitialized;

// Makes a context current that shares textures with the 3D panel: the one already current,
// or else the application's shared context on an offscreen surface. False when there is no
// OpenGL (no application, no display).
bool MakeGLCurrent();
// With a context current: gives it the start-up state the first time it is seen, and forgets
// LastTexture when the current context is not the one whose bindings it names.
void NoteGLContext();
// The start-up state the drawing expects; run once on every new context.
void InitGLState();
// The colour the 3D panel is cleared to, as a system colour value (red in the low byte).
uint32_t ButtonFaceColor();

// The camera's OpenGL side: the view set-up and the frustum lines.
#include "scene/u_Camera.h"

#include <GL/gl.h>
#include <GL/glu.h>

void TCamera::Apply() {
    // gluLookAt multiplies the current matrix and does not replace it, so earlier transforms stay
    // in effect.
    gluLookAt(FEye.x, FEye.y, FEye.z, FTarget.x, FTarget.y, FTarget.z, FUpAxis.x, FUpAxis.y,
              FUpAxis.z);
    if (FDirty) UpdateFrustum();
}

void TCamera::ApplyObserver() {
    // Looks at the eye from outside: with the start values the observer stands at (8, -4, -2) and
    // looks at (0, 0, -2).
    gluLookAt(double(FEye.x) + FObserverOffset[0], double(FEye.y) + FObserverOffset[1],
              double(FEye.z) + FObserverOffset[2], FEye.x, FEye.y, FEye.z, 0, -1, 0);
    if (FDirty) UpdateFrustum();
}

void TCamera::DrawFrustum() {
    glDisable(GL_TEXTURE_2D);
    glLineWidth(2);
    glColor4f(0, 1, 1, 1);
    for (int i = 0; i < 6; ++i) {
        TVector3 far;
        // Each line is FFar - 5 long, 45 for the start value of 50.
        VecScale(FRays[i], far, double(FFar) - 5);
        VecAdd(FNearPoints[i], far, far);
        glBegin(GL_LINE_LOOP);
        glVertex3fv(&FNearPoints[i].x);
        glVertex3fv(&far.x);
        glEnd();
    }
    glBegin(GL_LINE_LOOP);
    for (int i : {0, 1, 5, 4}) glVertex3fv(&FNearPoints[i].x);
    glEnd();
    // Leaves line width 1 and texturing on, whatever they were before.
    glLineWidth(1);
    glEnable(GL_TEXTURE_2D);
}

// Drawing a level with OpenGL 1.1: the rooms' batches from their vertex arrays, the passes
// of a frame over the visible rooms and objects, the debug marks, and the drawing for
// picking.
#include "scene/u_Level.h"

#include "scene/u_Camera.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <iterator>

namespace {

// Wide must be the FWideIndices of the batch's own TVA: makeBatch fills only one of the two index
// lists, and the other stays empty. The indices count into whichever vertex array the caller bound
// last.
void drawIndexed(const TFaceArray& B, GLenum Mode, bool Wide) {
    if (Wide)
        glDrawElements(Mode, B.FCount, GL_UNSIGNED_INT, B.FIndices32.data());
    else
        glDrawElements(Mode, B.FCount, GL_UNSIGNED_SHORT, B.FIndices.data());
}

void drawOpaqueBatches(const TVA& Va) {
    for (const auto& b : Va.FOpaqueBatches) {
        // Compile stores opaque quads as kind 1 and opaque triangles as kind 3; the transparent
        // pass pairs 2 and 4 the same way.
        if (b->FKind != 1 && b->FKind != 3) continue;
        BindTexture(b->FTexture);
        drawIndexed(*b, b->FKind == 1 ? GL_QUADS : GL_TRIANGLES, Va.FWideIndices);
    }
}

// Leaves texturing on, the colour white and the point size 1, whatever they were before.
void debugPoint(const TVector3& P, float R, float G, float B) {
    glDisable(GL_TEXTURE_2D);
    glPointSize(5);
    glColor4f(R, G, B, 1);
    glBegin(GL_POINTS);
    glVertex3fv(&P.x);
    glEnd();
    glColor4f(1, 1, 1, 1);
    glPointSize(1);
    glEnable(GL_TEXTURE_2D);
}

void debugLine(const TVector3& P1, const TVector3& P2, float R, float G, float B) {
    glDisable(GL_TEXTURE_2D);
    glLineWidth(2);
    glColor4f(R, G, B, 1);
    glBegin(GL_LINES);
    glVertex3fv(&P1.x);
    glVertex3fv(&P2.x);
    glEnd();
    glColor4f(1, 1, 1, 1);
    glLineWidth(1);
    glEnable(GL_TEXTURE_2D);
}

} // namespace

void TArxRoom::DrawOpaque() {
    if (!FVA) return;
    // This layout has no colour, so the call also switches the colour array off and the current
    // colour tints the faces.
    glInterleavedArrays(GL_T2F_V3F, sizeof(TBatchVertex), FVA->FVertices.data());
    drawOpaqueBatches(*FVA);
}

void TArxRoom::DrawOpaqueLit() {
    if (!FVA) return;
    glInterleavedArrays(GL_T2F_C3F_V3F, sizeof(TColoredVertex), FVA->FColoredVertices.data());
    drawOpaqueBatches(*FVA);
}

void TArxRoom::DrawTransparent() {
    if (!FVA) return;
    glInterleavedArrays(GL_T2F_V3F, sizeof(TBatchVertex), FVA->FVertices.data());
    for (const auto& b : FVA->FTransparentBatches) {
        if (b->FKind != 2 && b->FKind != 4) continue;
        BindTexture(b->FTexture);
        // The last value is kept across batches and rooms, so a run of equal values sets the state
        // once. Draw resets it at the start of a frame.
        if (b->FTransparency != LastTransparency) {
            ApplyTransparency(b->FTransparency, false);
            LastTransparency = b->FTransparency;
        }
        drawIndexed(*b, b->FKind == 2 ? GL_QUADS : GL_TRIANGLES, FVA->FWideIndices);
    }
}

int32_t TArx_Level::Draw(int32_t Frame) {
    glDepthFunc(GL_LESS);
    // Opaque depths are squeezed away from the near end, and the rooms' transparent faces later
    // use 0 to 0.999. A depth of 0.5 becomes 0.5005 here and 0.4995 there, so a transparent face
    // lying on an opaque one passes the depth test.
    glDepthRange(0.001, 1.0);
    glColor4f(1, 1, 1, 1);
    LastTransparency = NoTransparency;
    DebugPointHook = debugPoint;
    DebugLineHook = debugLine;
    ComputeVisibility();
    const int32_t visible = int32_t(FVisibleRooms.size());
    if (FVertexLighting) {
        glEnableClientState(GL_COLOR_ARRAY);
        for (TArxRoom* r : FVisibleRooms) r->DrawOpaqueLit();
        glDisableClientState(GL_COLOR_ARRAY);
        glColor4f(1, 1, 1, 1); // the colour array leaves the current colour undefined
    } else {
        for (TArxRoom* r : FVisibleRooms) r->DrawOpaque();
    }
    glDepthFunc(GL_LEQUAL);
    // Both object passes below walk the list in this order.
    SortVisibleObjects();
    for (TScriptObjBase* o : FVisibleObjects)
        if (o->FObj) o->FObj->DrawOpaque(Frame);
    // Transparent surfaces are still tested against the opaque depths but write none, so they
    // cannot hide one another. Writing must be back on before the next depth clear, which the mask
    // would otherwise block.
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    for (TScriptObjBase* o : FVisibleObjects)
        if (o->FObj) o->FObj->DrawTransparent();
    glDepthRange(0.0, 0.999);
    for (TArxRoom* r : FVisibleRooms) r->DrawTransparent();
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    DrawLightsAndPaths();
    if (FDebug) {
        glDisable(GL_TEXTURE_2D);
        for (const auto& p : FPortals) {
            if (p->FVisible) {
                glLineWidth(2);
                glColor4f(1, 1, 0, 1);
            } else {
                glLineWidth(1.5);
                glColor4f(0.6f, 0.6f, 0, 1);
            }
            glBegin(GL_LINE_LOOP);
            // The last two corners are swapped, as BuildRooms does for the vertices of a quad.
            for (int i : {0, 1, 3, 2}) glVertex3fv(&p->FCorners[i].x);
            glEnd();
        }
        glColor4f(1, 1, 1, 1);
    }
    glLineWidth(0.5);
    glEnable(GL_TEXTURE_2D);
    return visible;
}

// Names each object by its index in FObjects, visible or not. glLoadName replaces the top of the
// name stack, so the caller must have pushed a name first.
void TArx_Level::DrawForPick() {
    for (size_t i = 0; i < FObjects.size(); ++i) {
        glLoadName(GLuint(i));
        if (FObjects[i].second->FObj) FObjects[i].second->FObj->DrawStatic();
    }
}

void TArx_Level::DrawLightsAndPaths() {
    if (!FShowLights && !FShowPaths) return;
    glDisable(GL_TEXTURE_2D);
    glDepthRange(0.0, 0.999);
    if (FShowLights && !FLights.empty()) {
        glPointSize(7);
        glBegin(GL_POINTS);
        for (const TArx_Light& l : FLights) {
            const TVector3 c = l.Color();
            glColor4f(c.x, c.y, c.z, 1);
            const TVector3 p = LightPosition(l);
            glVertex3fv(&p.x);
        }
        glEnd();
        glPointSize(1);
    }
    if (FShowPaths) {
        glLineWidth(2);
        glColor4f(1, 0.5f, 0, 1);
        for (const TArx_Path& path : FDlfPaths) {
            const std::vector<TVector3> points = PathPoints(path);
            // Each path gets a strip of its own, so the end of one is not joined to the start of
            // the next.
            glBegin(GL_LINE_STRIP);
            for (const TVector3& p : points) glVertex3fv(&p.x);
            glEnd();
        }
        glLineWidth(1);
    }
    glColor4f(1, 1, 1, 1);
    glEnable(GL_TEXTURE_2D);
}

int32_t TArx_Level::Pick(int X, int Y) {
    if (!FLoaded || !Camera) return -1;
    // A hit record with one name on the stack takes four values: the name count, the nearest and
    // farthest depth, and the name.
    GLuint buffer[PickHitCapacity * 4];
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glSelectBuffer(GLsizei(std::size(buffer)), buffer);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glRenderMode(GL_SELECT);
    glLoadIdentity();
    // Y counts down from the top while OpenGL counts up: with a viewport 600 high, 100 becomes
    // 500. The pick matrix must come before the perspective to narrow the view to that one pixel.
    gluPickMatrix(X, double(viewport[3]) - Y, 1.0, 1.0, viewport);
    gluPerspective(Camera->FFov, Camera->FAspect, Camera->FNear, Camera->FFar);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    Camera->Apply();
    glInitNames();
    glPushName(0);
    DrawForPick();
    // Leaving selection mode yields the hit count, or a negative number if the buffer overflowed.
    const GLint hits = glRenderMode(GL_RENDER);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    return PickBestHit(buffer, std::size(buffer), hits);
}

// Drawing a model with OpenGL 1.1: points, wireframe, textured faces one by one (with green
// outlines on request), compiled batches, and the bounding box.
#include "scene/u_Camera.h"
#include "scene/u_FTL.h"
#include "scene/u_OglState.h"

#include <GL/gl.h>

// Draws a posed model from FWorkVertices or, once compiled, from FBatches, through a short-lived
// TDraw that does the OpenGL work for each render mode. Draw and DrawStatic draw opaque and
// transparent parts in one go, while DrawOpaque and DrawTransparent split them so that a caller
// can draw several models' opaque parts first. DrawTransparent chooses blend functions but leaves
// enabling GL_BLEND and stopping depth writes to its caller. Texture changes go through
// LastTexture, so code that binds a texture by other means has to set it to NoLastTexture or the
// next bind may be skipped.
void BindTexture(uint32_t X) {
    if (X != LastTexture) {
        LastTexture = X;
        glBindTexture(GL_TEXTURE_2D, X);
    }
}

void ApplyTransparency(float T, bool Compiled) {
    if (T < 0) {
        glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_COLOR);
        glColor4f(1, 1, 1, -T);
    } else if (T < 1) {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColor4f(1, 1, 1, T);
    } else if (T < 2) {
        glBlendFunc(GL_ONE, Compiled ? GL_ONE_MINUS_SRC_COLOR : GL_ONE);
        glColor4f(1, 1, 1, T - 1);
    } else {
        glBlendFunc(GL_ONE, GL_ONE);
        glColor4f(1, 1, 1, T - 2);
    }
}

namespace {

// Starting value for the last transparency applied. It differs from ordinary face values, so the
// first transparent face or batch sets its blend state.
constexpr float NoTransparency = 123456.0f;

enum class TFaces { Opaque, Transparent };

class TDraw {
public:
    explicit TDraw(T3DObject& M) : m(M) {}

    // Guards the unchecked lookup in at(): the posed list can be shorter than the face indices
    // expect, for instance empty before the first pose.
    bool posed(const TModelFace& f) const {
        const size_t n = m.FWorkVertices.size();
        return f.VertexIndex[0] < n && f.VertexIndex[1] < n && f.VertexIndex[2] < n;
    }
    bool textured(const TModelFace& f) const {
        return f.TextureIndex >= 0 && size_t(f.TextureIndex) < m.FTextures.size() && posed(f);
    }
    const TModelVertex& at(uint16_t i) const { return m.FWorkVertices[i]; }

    void vertices() {
        glPointSize(2);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_ALPHA_TEST);
        glColor3f(0, 0, 0);
        glBegin(GL_POINTS);
        for (const TModelFace& f : m.FFaces)
            if (posed(f))
                for (uint16_t v : f.VertexIndex) glVertex3fv(&at(v).Position.x);
        glEnd();
        glPointSize(1);
        // Restores a fixed state, not the one found on entry: the textured modes expect texturing
        // on and fragments of alpha 0 rejected.
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_NOTEQUAL, 0);
    }

    void wireframe() {
        glLineWidth(1);
        glEnable(GL_LINE_SMOOTH);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_ALPHA_TEST);
        // Viewing direction used when there is no camera.
        TVector3 view{0, 0, 1};
        if (Camera) VecFromTo(Camera->FEye, Camera->FTarget, view);
        uint8_t r, g, b;
        ColorToRGBBytes(ButtonFaceColor(), r, g, b);
        // Slightly darker than the button face colour. A byte of 10 gives about -0.011, which
        // OpenGL clamps to 0.
        const float back[3] = {r / 255.0f - 0.05f, g / 255.0f - 0.05f, b / 255.0f - 0.05f};
        const size_t rest = m.FVertices.size();
        for (const TModelFace& f : m.FFaces) {
            if (!posed(f)) continue;
            glBegin(GL_LINE_LOOP);
            for (uint16_t v : f.VertexIndex) {
                // Vertices whose normal points along the view direction belong to the far side and
                // fade towards the background; the others are white. With view (0,0,1), a normal
                // of (0,0,1) is dimmed and (0,0,-1) is white. The bound check is separate because
                // posed() covers only the posed list.
                if (v < rest && DotProduct(view, m.FVertices[v].Normal) > 0)
                    glColor3f(back[0], back[1], back[2]);
                else
                    glColor3f(1, 1, 1);
                glVertex3fv(&at(v).Position.x);
            }
            glEnd();
        }
        glDisable(GL_LINE_SMOOTH);
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_NOTEQUAL, 0);
    }

    // Callers check textured() first and set the colour. The bind comes before glBegin because
    // OpenGL rejects texture binds between glBegin and glEnd.
    void face(const TModelFace& f) {
        BindTexture(LookupTexture(m.TextureName(f.TextureIndex)));
        glBegin(GL_TRIANGLES);
        for (int i = 0; i < 3; ++i) {
            const TModelVertex& v = at(f.VertexIndex[i]);
            glTexCoord2f(f.U[i], f.V[i]);
            glNormal3fv(&v.Normal.x);
            glVertex3fv(&v.Position.x);
        }
        glEnd();
    }

    // The textured faces with transparency 0, one by one.
    void opaqueFaces() {
        for (const TModelFace& f : m.FFaces)
            if (f.Transparency == 0 && textured(f)) face(f);
    }

    // Keeps the order of FFaces, without depth sorting, and changes the blend state only when the
    // transparency differs from the previous face's.
    void transparentFaces() {
        float last = NoTransparency;
        for (const TModelFace& f : m.FFaces) {
            if (f.Transparency == 0 || !textured(f)) continue;
            BindTexture(LookupTexture(m.TextureName(f.TextureIndex)));
            if (f.Transparency != last) {
                ApplyTransparency(f.Transparency, false);
                last = f.Transparency;
            }
            face(f);
        }
    }

    void textured() {
        glDepthFunc(GL_LESS);
        // The opaque pass maps depth d to 0.001 + 0.999d and the blended pass below to 0.999d, so
        // at d = 0.5 they get 0.5005 and 0.4995. Transparent faces lying on opaque ones therefore
        // win the depth test instead of flickering.
        glDepthRange(0.001, 1.0);
        if (m.FOpacity == 1) {
            glColor4f(1, 1, 1, 1);
            opaqueFaces();
        }
        // Blended faces are tested against depth but don't write it, so one drawn early can't hide
        // another behind it.
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthFunc(GL_LEQUAL);
        glDepthRange(0.0, 0.999);
        // A faded model's opaque faces move to the blended pass. Faces with their own transparency
        // ignore FOpacity, since ApplyTransparency replaces the colour.
        if (m.FOpacity != 1) {
            glColor4f(1, 1, 1, m.FOpacity);
            opaqueFaces();
        }
        transparentFaces();
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }

    void outlines() {
        glDisable(GL_TEXTURE_2D);
        glColor3f(0.2f, 0.8f, 0.2f);
        for (const TModelFace& f : m.FFaces) {
            if (!posed(f)) continue;
            glBegin(GL_LINE_LOOP);
            for (uint16_t v : f.VertexIndex) glVertex3fv(&at(v).Position.x);
            glEnd();
        }
        glEnable(GL_TEXTURE_2D);
    }

    void batch(const TFaceArray& b) {
        // OpenGL keeps only a pointer to this array, so the batch must stay alive and unresized
        // until the draw call. The format has no colours or normals, so the current colour applies
        // to the whole batch.
        glInterleavedArrays(GL_T2F_V3F, sizeof(TBatchVertex), b.FVertices.data());
        BindTexture(b.FTexture);
        glDrawArrays(GL_TRIANGLES, 0, b.FCount);
    }

    void opaqueBatches() {
        for (const auto& b : m.FBatches)
            if (b->FKind == 3) batch(*b);
    }

    // Follows the batch order made by Compile, grouped by texture, so overlapping faces can blend
    // in another order than in transparentFaces.
    void transparentBatches() {
        float last = NoTransparency;
        for (const auto& b : m.FBatches) {
            if (b->FKind != 4) continue;
            glInterleavedArrays(GL_T2F_V3F, sizeof(TBatchVertex), b->FVertices.data());
            BindTexture(b->FTexture);
            if (b->FTransparency != last) {
                ApplyTransparency(b->FTransparency, true);
                last = b->FTransparency;
            }
            glDrawArrays(GL_TRIANGLES, 0, b->FCount);
        }
    }

    void compiled() {
        if (m.FOpacity == 1) {
            glColor4f(1, 1, 1, 1);
            opaqueBatches();
        }
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        if (m.FOpacity != 1) {
            glColor4f(1, 1, 1, m.FOpacity);
            opaqueBatches();
        }
        transparentBatches();
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }

    void byMode() {
        switch (m.FRenderMode) {
        case rmVertices:
            vertices();
            break;
        case rmWireframe:
            wireframe();
            break;
        case rmTextured:
            textured();
            break;
        case rmTexturedLines:
            textured();
            outlines();
            break;
        case rmCompiled:
            compiled();
            break;
        default:
            break;
        }
    }

    // A guest also shows its box while its host is selected, so the whole assembly is marked.
    bool boxDue() const {
        if (m.FSelected) return true;
        return m.FAttached && m.FHostScript && m.FHostScript->FObj &&
               m.FHostScript->FObj->FSelected;
    }

    T3DObject& m;
};

} // namespace

void T3DObject::Draw(int32_t Frame) {
    if (!FLoaded) return;
    // Must precede drawing, because playback changes the posed vertices that TDraw reads.
    Animate(Frame);
    TDraw d(*this);
    d.byMode();
    if (d.boxDue()) DrawBoundingBox();
}

// Draws the pose as it stands, without advancing the animation or showing a box.
void T3DObject::DrawStatic() {
    if (!FLoaded) return;
    TDraw(*this).byMode();
}

// With FOpacity other than 1 the faces are left to DrawTransparent, and only outlines and the box
// can appear here.
void T3DObject::DrawOpaque(int32_t Frame) {
    if (!FLoaded) return;
    Animate(Frame);
    TDraw d(*this);
    switch (FRenderMode) {
    case rmVertices:
        d.vertices();
        break;
    case rmWireframe:
        d.wireframe();
        break;
    case rmTextured:
    case rmTexturedLines:
        if (FOpacity == 1) {
            glColor4f(1, 1, 1, 1);
            d.opaqueFaces();
        }
        if (FRenderMode == rmTexturedLines) d.outlines();
        break;
    case rmCompiled:
        if (FOpacity == 1) {
            glColor4f(1, 1, 1, 1);
            d.opaqueBatches();
        }
        break;
    default:
        break;
    }
    if (d.boxDue()) DrawBoundingBox();
}

// Doesn't call Animate, so it shows the pose left by DrawOpaque and should follow it within a
// frame.
void T3DObject::DrawTransparent() {
    if (!FLoaded) return;
    TDraw d(*this);
    switch (FRenderMode) {
    case rmTextured:
    case rmTexturedLines:
        if (FOpacity != 1) {
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glColor4f(1, 1, 1, FOpacity);
            d.opaqueFaces();
        }
        d.transparentFaces();
        break;
    case rmCompiled:
        if (FOpacity != 1) {
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glColor4f(1, 1, 1, FOpacity);
            d.opaqueBatches();
        }
        d.transparentBatches();
        break;
    default:
        break;
    }
}

void T3DObject::DrawBoundingBox() {
    glDisable(GL_TEXTURE_2D);
    if (FAttached)
        glColor4f(0.6f, 0.8f, 0.6f, 1);
    else
        glColor4f(0, 1, 0, 1);
    // One closed line covers both z faces and the edge 0-4; closing it from 4 back to 0 retraces
    // that edge. The pairs below add the three edges still open.
    const int loop[] = {0, 1, 2, 3, 0, 4, 5, 6, 7, 4};
    glBegin(GL_LINE_LOOP);
    for (int i : loop) glVertex3fv(&FBoxCorners[i].x);
    glEnd();
    const int pairs[3][2] = {{3, 7}, {2, 6}, {1, 5}};
    for (const auto& p : pairs) {
        glBegin(GL_LINE_LOOP);
        glVertex3fv(&FBoxCorners[p[0]].x);
        glVertex3fv(&FBoxCorners[p[1]].x);
        glEnd();
    }
    glEnable(GL_TEXTURE_2D);
}

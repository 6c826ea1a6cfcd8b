#pragma once
// The view camera of the 3D page: eye, target and up, the orthonormal frame derived from them,
// the lens, and the near plane (centre, six points, six rays) that room visibility reads.
// Apply, ApplyObserver and DrawFrustum need the OpenGL context (u_CameraGL.cpp).
#include "archive/u_UtilMath.h"

#include <cstdint>
#include <memory>

class TCamera {
public:
    void LookAt(const TVector3& Eye, const TVector3& Target, const TVector3& Up);
    void MoveForward(float Distance);
    void Strafe(float Distance);
    // Lens values from FFov, FAspect, FNear and FFar. Marks the camera changed, so that the
    // near plane follows a new lens at the next Apply.
    void UpdateLens();
    void UpdateFrustum();
    void Apply();
    void ApplyObserver();
    void DrawFrustum();

    // Lens values, in the order UpdateLens computes them.
    float FHalfFov = 0, FHalfFovSin = 0, FHalfFovCos = 0, FTan = 0, FTanAspect = 0;
    float FNearHalfWidth = 0, FNearHalfHeight = 0;
    TVector3 FEye{}, FTarget{}, FUp{};
    TVector3 FNearPoints[6]{};
    TVector3 FNearCenter{};
    TVector3 FRays[6]{};
    TVector3 FViewDir{}, FRight{}, FUpAxis{}, FForward{};
    bool FDirty = false;
    float FNear = 0, FFar = 0, FFov = 0, FAspect = 0;
    int32_t FObserverOffset[3]{};

private:
    void Shift(TVector3 D, float Distance);
};

// The single camera; none until the OpenGL start-up makes it (ResetCamera for tests).
extern std::unique_ptr<TCamera> Camera;
// Makes the camera with the start values for a panel of the given size (when none exists).
TCamera& CreateCamera(int Width, int Height);
// Start values on an existing camera.
void InitCamera(TCamera& C, int Width, int Height);
// The panel's aspect; a panel of height 0 counts as height 1.
float PanelAspect(int Width, int Height);

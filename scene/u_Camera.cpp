/*
 * Computes the view camera's geometry. LookAt builds an orthonormal frame, UpdateLens turns the
 * lens settings into half sizes of the near plane, and UpdateFrustum joins the two into six points
 * and their rays. Moves and lens changes only set FDirty, so the near plane is out of date until
 * UpdateFrustum runs and clears it.
 */
#include "scene/u_Camera.h"

#include <cmath>
#include <numbers>

std::unique_ptr<TCamera> Camera;

float PanelAspect(int Width, int Height) {
    return float(double(Width) / double(Height > 0 ? Height : 1));
}

void InitCamera(TCamera& C, int Width, int Height) {
    C = TCamera{};
    C.FNear = 0.1f;
    C.FFar = 50;
    C.FFov = 45;
    C.FAspect = PanelAspect(Width, Height);
    // Reads the four lens fields, so it comes after them.
    C.UpdateLens();
    C.FObserverOffset[0] = 8;
    C.FObserverOffset[1] = -4;
    C.FObserverOffset[2] = 0;
    // Up is (0, -1, 0): Y grows downwards.
    C.LookAt({0, 0, -2}, {0, 0, 0}, {0, -1, 0});
}

TCamera& CreateCamera(int Width, int Height) {
    if (!Camera) {
        Camera = std::make_unique<TCamera>();
        InitCamera(*Camera, Width, Height);
    }
    return *Camera;
}

void TCamera::LookAt(const TVector3& Eye, const TVector3& Target, const TVector3& Up) {
    FEye = Eye;
    FTarget = Target;
    FUp = Up;
    VecNormalize(Up, FUpAxis);
    TVector3 d;
    VecFromTo(Eye, Target, d);
    VecNormalize(d, FForward);
    // The first product gives right, the second replaces up by one perpendicular to both, so Up
    // may be tilted but not parallel to the view. The start values give forward (0, 0, 1), right
    // (1, 0, 0) and up (0, -1, 0).
    CrossProduct(FForward, FUpAxis, FRight);
    CrossProduct(FRight, FForward, FUpAxis);
    VecNormalize(FRight, FRight);
    VecNormalize(FUpAxis, FUpAxis);
    VecNormalize(FForward, FForward);
    FDirty = true;
}

// Moves eye and target together by Distance along the direction D (any length).
void TCamera::Shift(TVector3 D, float Distance) {
    VecNormalize(D, D);
    VecScale(D, D, Distance);
    // Eye and target move equally, so the direction and the frame stay valid and only the near
    // plane needs rebuilding.
    VecAdd(FEye, D, FEye);
    VecAdd(FTarget, D, FTarget);
    FDirty = true;
}

void TCamera::MoveForward(float Distance) {
    TVector3 d;
    VecFromTo(FEye, FTarget, d);
    Shift(d, Distance);
}

void TCamera::Strafe(float Distance) {
    TVector3 d;
    VecFromTo(FEye, FTarget, d);
    CrossProduct(d, FUp, d);
    Shift(d, Distance);
}

void TCamera::UpdateLens() {
    // FFov is the full vertical angle in degrees: 45 gives a tangent of 0.4142 and, with FNear
    // 0.1, a half height of 0.0414. The aspect widens this to the half width.
    FHalfFov = float(FFov / 2.0 * (std::numbers::pi / 180.0));
    FHalfFovSin = float(std::sin(double(FHalfFov)));
    FHalfFovCos = float(std::cos(double(FHalfFov)));
    FTan = float(std::fabs(double(FHalfFovSin) / FHalfFovCos));
    FTanAspect = float(double(FTan) * FAspect);
    FNearHalfWidth = float(double(FTanAspect) * FNear);
    FNearHalfHeight = float(double(FTan) * FNear);
    FDirty = true;
}

void TCamera::UpdateFrustum() {
    FDirty = false;
    TVector3 d;
    VecFromTo(FEye, FTarget, d);
    VecNormalize(d, FViewDir);
    VecScale(FViewDir, d, FNear);
    VecAdd(FEye, d, FNearCenter);
    TVector3 r, u;
    VecScale(FRight, r, FNearHalfWidth);
    VecScale(FUpAxis, u, FNearHalfHeight);
    const TVector3& c = FNearCenter;
    TVector3 cu, cd;
    VecAdd(c, u, cu);
    VecSub(c, u, cd);
    // Filled in pairs, left, middle and right, with the up side first in each.
    VecSub(cu, r, FNearPoints[0]);
    VecSub(cd, r, FNearPoints[1]);
    FNearPoints[2] = cu;
    FNearPoints[3] = cd;
    VecAdd(cu, r, FNearPoints[4]);
    VecAdd(cd, r, FNearPoints[5]);
    // Sorted before the rays are made, so that FRays[i] belongs to FNearPoints[i].
    SortPoints(6, FNearPoints);
    for (int i = 0; i < 6; ++i) {
        VecFromTo(FEye, FNearPoints[i], d);
        VecNormalize(d, FRays[i]);
    }
}

/*
 * Checks the numbers a camera derives from its panel's size, and the arithmetic that paces and
 * labels frames. The camera tests fill a local TCamera through InitCamera and read its fields
 * back. A lens change only sets FDirty and the half sizes; the near plane points follow at the
 * next UpdateFrustum, which clears the flag. The render loop functions are called directly with
 * plain numbers.
 */
#include "scene/u_Camera.h"
#include "scene/u_RenderLoop.h"

#include <gtest/gtest.h>

namespace {

TEST(Camera, NearPlaneOfASquareAndAWidePanel) {
    struct Case {
        int w, h;
        float halfWidth;
        float x; // the cut x of the outer points
    };
    // The half height is 0.1 * tan(22.5 degrees) = 0.04142136, and the half width is that times
    // the aspect: 400 / 300 gives 0.05522848.
    for (const Case& c :
         {Case{300, 300, 0.04142136f, 0.0414f}, Case{400, 300, 0.05522848f, 0.0552f}}) {
        TCamera cam;
        InitCamera(cam, c.w, c.h);
        EXPECT_FLOAT_EQ(cam.FNearHalfWidth, c.halfWidth);
        EXPECT_FLOAT_EQ(cam.FNearHalfHeight, 0.04142136f);
        EXPECT_TRUE(cam.FDirty);
        cam.UpdateFrustum();
        EXPECT_FALSE(cam.FDirty);
        // Coordinates are cut to four decimals towards zero, not rounded: the near centre lies a
        // hair above -1.9, so z becomes -1.8999 where rounding would give -1.9.
        const float y = 0.0414f, z = -1.8999f;
        const TVector3 points[6] = {{-c.x, -y, z}, {-c.x, y, z}, {0, -y, z},
                                    {0, y, z},     {c.x, -y, z}, {c.x, y, z}};
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(cam.FNearPoints[i].x, points[i].x) << i;
            EXPECT_EQ(cam.FNearPoints[i].y, points[i].y) << i;
            EXPECT_EQ(cam.FNearPoints[i].z, points[i].z) << i;
            // The rays run from the eye through the cut points, not the exact ones, so they can be
            // compared exactly.
            TVector3 d;
            VecFromTo(cam.FEye, cam.FNearPoints[i], d);
            VecNormalize(d, d);
            EXPECT_EQ(cam.FRays[i], d) << i;
        }
        EXPECT_GT(double(cam.FNearCenter.z), -1.9); // the Single just above -1.9
        EXPECT_EQ(cam.FViewDir, (TVector3{0, 0, 1}));
    }
}

TEST(Camera, StartFrameAndMoves) {
    TCamera cam;
    InitCamera(cam, 300, 300);
    EXPECT_EQ(cam.FRight, (TVector3{1, 0, 0}));
    EXPECT_EQ(cam.FUpAxis, (TVector3{0, -1, 0}));
    EXPECT_EQ(cam.FForward, (TVector3{0, 0, 1}));
    EXPECT_EQ(cam.FObserverOffset[0], 8);
    EXPECT_EQ(cam.FObserverOffset[1], -4);

    // Cleared by hand, so that the check after the move proves MoveForward sets it.
    cam.FDirty = false;
    cam.MoveForward(0.1f);
    EXPECT_TRUE(cam.FDirty);
    EXPECT_FLOAT_EQ(cam.FEye.z, -1.9f);
    cam.MoveForward(-0.1f);
    EXPECT_NEAR(cam.FEye.z, -2, 1e-6);
    EXPECT_NEAR(cam.FTarget.z, 0, 1e-6);
    EXPECT_EQ(cam.FRight, (TVector3{1, 0, 0}));

    cam.Strafe(0.5f);
    EXPECT_FLOAT_EQ(cam.FEye.x, 0.5f);
    EXPECT_FLOAT_EQ(cam.FTarget.x, 0.5f);

    // With eye and target in one place there is no direction to normalize: all three axes become
    // zero instead of NaN.
    cam.LookAt({1, 1, 1}, {1, 1, 1}, {0, -1, 0});
    EXPECT_EQ(cam.FForward, (TVector3{0, 0, 0}));
    EXPECT_EQ(cam.FRight, (TVector3{0, 0, 0}));
    EXPECT_EQ(cam.FUpAxis, (TVector3{0, 0, 0}));
}

TEST(Camera, ALensChangeMarksTheCameraChanged) {
    TCamera cam;
    InitCamera(cam, 300, 300);
    cam.UpdateFrustum();
    const TVector3 before = cam.FNearPoints[0];
    cam.FAspect = PanelAspect(400, 300);
    cam.UpdateLens();
    EXPECT_TRUE(cam.FDirty);
    EXPECT_FLOAT_EQ(cam.FNearHalfWidth, 0.05522848f);
    EXPECT_EQ(cam.FNearPoints[0], before); // until the next frame recomputes it
    cam.UpdateFrustum();
    EXPECT_EQ(cam.FNearPoints[0].x, -0.0552f);
    EXPECT_EQ(PanelAspect(10, 0), 10.0f); // a panel without height counts as height 1
}

TEST(RenderLoop, ClockFramesAndCaption) {
    // A restart with the clock at 1000 ms: halfway towards the elapsed time on each pass.
    uint32_t t = 1000;
    for (uint32_t expected : {500u, 250u, 125u, 62u}) {
        t = NextAnimTime(t, 0);
        EXPECT_EQ(t, expected);
    }
    EXPECT_EQ(NextAnimTime(100, 300), 200u);
    // The sum does not fit in 32 bits; a wrapped sum would halve to 0x7FFFFFFF.
    EXPECT_EQ(NextAnimTime(0xFFFFFFFFu, 0xFFFFFFFFu), 0xFFFFFFFFu);
    // A frame lasts 24 ms and the nearest one is taken, halves going up: 12 / 24 = 0.5 gives 1,
    // and 1000 / 24 = 41.67 gives 42.
    const std::pair<uint32_t, int32_t> frames[] = {
        {0, 0}, {11, 0}, {12, 1}, {1000, 42}, {24000, 1000}};
    for (auto [clock, frame] : frames) EXPECT_EQ(AnimFrame(clock), frame) << clock;
    EXPECT_EQ(FpsCaption("Vorkul", 31), "Vorkul [62 fps]");
    EXPECT_EQ(FpsCaption("", 0), " [0 fps]");
    // One frame a refresh; a screen that does not say (0) counts as 60 Hz.
    const std::pair<double, double> refresh[] = {
        {60, 16.667}, {144, 6.944}, {59.94, 16.683}, {0, 16.667}, {-1, 16.667}};
    for (auto [hz, ms] : refresh) EXPECT_NEAR(RefreshIntervalMs(hz), ms, 0.001) << hz;
}

} // namespace

// The wait window: its layout, the marker's travel, the caption and the cursor.
#include "shell/u_Wait.h"

#include <QGuiApplication>
#include <QLabel>
#include <cstdlib>
#include <gtest/gtest.h>

// The marker can travel 296 - 29 = 267 pixels, and its left edge is Step * 267 / Max rounded down:
// 500 of 1000 gives 133.5, so 133. A step past the end counts as the last one, Max - 1: 25 of 10
// becomes 9, giving 240. Negative steps and a zero Max give 0.
TEST(Wait, MarkerTravelsFromTheLeftEdgeToTheRightEdge) {
    TfntWait w;
    EXPECT_EQ(w.size(), QSize(296, 218));
    EXPECT_EQ(w.pnlGo->geometry(), QRect(0, 184, 296, 34));
    EXPECT_EQ(w.imgGo->size(), QSize(29, 30));
    EXPECT_EQ(w.imgGo->x(), 0);
    const struct {
        int Max, Step, Left;
    } cases[] = {
        {1000, 0, 0},
        {1000, 1, 0},
        {1000, 500, 133},
        {1000, 999, 266},
        {1, 0, 0},
        {267, 100, 100},
        {2, 1, 133},
        // Out of range steps and counts keep the marker inside the panel.
        {10, 25, 240},
        {10, -3, 0},
        {0, 0, 0},
    };
    for (const auto& c : cases) {
        w.FMax = c.Max;
        w.SetProgress(c.Step);
        EXPECT_EQ(w.imgGo->x(), c.Left) << c.Max << " " << c.Step;
    }
    const int y = w.imgGo->y();
    w.FMax = 1000;
    w.SetProgress(999);
    EXPECT_EQ(w.imgGo->y(), y);
}

TEST(Wait, CaptionAndHourglass) {
    // A cursor left over from elsewhere would make the checks below meaningless.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        // The inner block ends the window's life, which must take the wait cursor away again.
        TfntWait w;
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        IReloadProgress& progress = w;
        progress.SetCaption("\xE9t\xE9.wav"); // Windows-1252
        EXPECT_EQ(w.pnlGo->text(), QString::fromUtf8("\xC3\xA9t\xC3\xA9.wav"));
        EXPECT_TRUE(w.pnlGo->font().bold());
        EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
        EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
        // Only when the variable names a file is a picture saved there, with the marker at 4 * 267
        // / 10 = 106.
        if (const char* shot = std::getenv("VORKUL_WAIT_SHOT")) {
            w.FMax = 10;
            w.SetProgress(4);
            w.grab().save(shot);
        }
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

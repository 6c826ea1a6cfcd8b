#pragma once
// The 3D page draws what changes and stands still otherwise: checks on a counted panel.
#include "tests/support/FrameClock.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <functional>

// Runs until Drawn has counted nothing over Quiet refreshes of Clock, trying Tries times.
inline bool StandsStill(TDrawCount& Drawn, TFrameClock& Clock, int Tries = 100, int Quiet = 6) {
    for (int i = 0; i < Tries; ++i) {
        const int before = Drawn.Count;
        if (!Clock.Tick(Quiet)) return false;
        if (Drawn.Count == before) return true;
    }
    return false;
}

// From a still page, Change is drawn without anything else asking for a frame (within a few
// seconds), and the page stands still again within a few refreshes.
inline testing::AssertionResult DrawnThenStill(TDrawCount& Drawn, TFrameClock& Clock,
                                               const std::function<void()>& Change) {
    if (!StandsStill(Drawn, Clock))
        return testing::AssertionFailure() << "the page does not stand still before the change";
    const int before = Drawn.Count;
    Change();
    if (!WaitFor([&] { return Drawn.Count > before; }, 5000))
        return testing::AssertionFailure() << "the change is not drawn";
    if (!StandsStill(Drawn, Clock, 3))
        return testing::AssertionFailure() << "the page goes on drawing after the change ("
                                           << Drawn.Count - before << " frames)";
    return testing::AssertionSuccess();
}

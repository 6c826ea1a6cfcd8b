#pragma once
// Waiting in tests on a state, never on a fixed delay: the event loop runs until the state
// holds, with a generous upper bound that a loaded machine does not reach.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <functional>

// Runs the event loop until Done() holds or TimeoutMs have passed; true when it holds. Done is
// looked at after every batch of events and at least every 5 ms (for states that change on
// other threads).
inline bool WaitFor(const std::function<bool()>& Done, int TimeoutMs = 30000) {
    const QDeadlineTimer deadline(TimeoutMs);
    QTimer tick; // wakes the wait below when no event comes
    tick.start(5);
    while (!Done()) {
        if (deadline.hasExpired()) return Done();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

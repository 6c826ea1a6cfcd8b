// Runs and steps of a script's start-up events: Run (to the end, to a breakpoint or to a
// line), StepLine, reset, pause and the settable current line. Whether a run stops is
// decided from the interpreter's own state, never from the view.
#include "script/u_InterpreterCore.h"

#include <exception>

namespace {

const char* const StartupEvents[] = {"ON LOAD", "ON INIT", "ON INITEND"};

// Tells a run whether its object still exists and was not reset since it began.
class TRunWatch {
public:
    explicit TRunWatch(const TScriptObj& S)
        : FToken(S.FRunToken), FGeneration(S.FRunToken->Generation) {}
    bool Alive() const {
        const auto t = FToken.lock();
        return t && t->Generation == FGeneration;
    }

private:
    std::weak_ptr<TRunToken> FToken;
    uint32_t FGeneration;
};

// Marks a run or a step in progress for its whole time. Every way out (its end, a stop, an
// error from the model's loading) leaves none in progress; an error also leaves the object
// idle, with an empty queue. An object freed meanwhile is not touched.
class TRunScope {
public:
    explicit TRunScope(TScriptObj& S) : FScript(S), FToken(S.FRunToken) { S.FRunning = true; }
    ~TRunScope() {
        if (FToken.expired()) return;
        FScript.FRunning = false;
        if (std::uncaught_exceptions() > FErrors) {
            FScript.FCurLine = -1;
            FScript.FEventQueue.clear();
        }
    }
    TRunScope(const TRunScope&) = delete;
    TRunScope& operator=(const TRunScope&) = delete;

private:
    TScriptObj& FScript;
    std::weak_ptr<TRunToken> FToken;
    int FErrors = std::uncaught_exceptions();
};

} // namespace

void TScriptObj::StartNextEvent(bool Select) {
    // Missing events are skipped, at the start of a run as in its middle.
    while (FCurLine == -1 && !FEventQueue.empty()) {
        FCurLine = FindEvent(FEventQueue.front());
        FEventQueue.erase(FEventQueue.begin());
        if (FCurLine != -1 && Select) SelectLineRow(FCurLine);
    }
}

bool TScriptObj::Run(int RunToLine, bool Animate) {
    if (FRunning) return true; // no second run while one is in progress
    const TRunScope running(*this);
    // A silent run processes no events, so nothing changes the lines while it runs: its
    // jumps find their labels through an index of them, made on the first jump.
    // (An animated run may outlive its object, so it leaves the object alone at its end.)
    struct TLabelScope {
        TScriptObj& S;
        bool Silent;
        ~TLabelScope() {
            if (!Silent) return;
            S.FKeepLabels = false;
            S.FLabelsIndexed = false;
            S.FLabelIndex.clear();
        }
    } labels{*this, !Animate};
    FKeepLabels = !Animate;
    FRunWork = 0;
    FStepMode = false;
    FRunToLine = RunToLine == -1 ? -3 : RunToLine;
    if (FCurLine == -1) {
        Reset3DObject();
        ClearStacks();
        FEventQueue.assign(std::begin(StartupEvents), std::end(StartupEvents));
        while (FCurLine == -1 && !FEventQueue.empty()) {
            FCurLine = FindEvent(FEventQueue.front());
            FEventQueue.erase(FEventQueue.begin());
            // A script without the event still shows its model.
            if (FCurLine == -1 && !FObj->FLoaded) LoadMesh();
        }
    }
    if (FMemo) FMemo->SetSelectedRow(-1);
    const TRunWatch watch(*this);
    bool result = true;
    while (FCurLine != -1) {
        if (Animate) {
            bool going;
            do {
                going = ExecuteLine(true);
                if (!watch.Alive()) return true; // freed or reset: the run is over
            } while (going);
        } else {
            while (ExecuteLine(false)) {
            }
            if (!FObj->FLoaded) LoadMesh();
        }
        // Paused before a line with a breakpoint, or at the run-to line.
        if (const TASL_Ligne* L = LineObject(FCurLine);
            L && (L->BreakPoint || FCurLine == FRunToLine)) {
            result = false;
            break;
        }
        if (FEventQueue.empty()) {
            FCurLine = -1;
        } else if (FCurLine == -2) {
            // REFUSE: the next queued event is dropped.
            FEventQueue.erase(FEventQueue.begin());
        } else {
            FCurLine = -1;
            StartNextEvent(false);
        }
    }
    return result;
}

void TScriptObj::StepLine() {
    if (FRunning) return;
    const TRunScope running(*this);
    FStepMode = true;
    if (FCurLine == -1) {
        // The first step only makes the first event's header current.
        Reset3DObject();
        ClearStacks();
        FEventQueue.assign(std::begin(StartupEvents), std::end(StartupEvents));
        StartNextEvent(true);
    } else {
        const TRunWatch watch(*this);
        const bool going = ExecuteLine(true);
        if (!watch.Alive()) return;
        if (!going && !FEventQueue.empty()) {
            FCurLine = -1;
            StartNextEvent(true);
        }
    }
}

void TScriptObj::ResetExecution() {
    Reset3DObject();
    ClearStacks();
    FCurLine = -1;
    ++FRunToken->Generation; // a run in progress ends
}

void TScriptObj::PauseExecution() {
    if (FCurLine == -1) return;
    FCurLine = -1;
    FEventQueue.clear();
}

void TScriptObj::SetCursorHere() {
    if (FMemo) SetCursorAtRow(FMemo->SelectedRow());
}

void TScriptObj::SetCursorAtRow(int Row) {
    const int line = LineOfRow(Row);
    if (line < 0 || !FLines[size_t(line)].Obj || !HoldsCode(FLines[size_t(line)].Text)) return;
    FCurLine = line;
}

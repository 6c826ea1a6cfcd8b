// The Script page's hover previews and double-click links.
#include "shell/u_MainLinks.h"

#include "archive/u_PakTree.h"
#include "script/u_ScriptPreview.h"
#include "script/u_ScriptView.h"
#include "shell/u_Guard.h"
#include "shell/u_Hint.h"
#include "shell/u_Main.h"

#include <QEvent>
#include <QMouseEvent>

std::function<ILevelLinks*(const TScriptObj&)> LevelLinksOf = [](const TScriptObj&) {
    return static_cast<ILevelLinks*>(nullptr);
};

namespace {

class THintHost final : public IHintHost {
public:
    explicit THintHost(TfntVorkul& W) : FWindow(W) {}
    const std::string* HintKey() const override { return fntHint ? &fntHint->FKey : nullptr; }
    void MoveHint(THintPoint Pos) override { ::MoveHint(Pos); }
    void FreeHint() override { ::FreeHint(); }
    bool ShowHint(TLinkPreview& Preview, const std::string& Key, THintPoint Pos) override {
        if (FSpeaker.isNull()) FSpeaker = MakeSpeakerPicture().toImage();
        if (!CreateHint(Preview, Key, Pos, &FWindow.mpWav->Player, FSpeaker)) return false;
        // The keyboard stays with the main window (the hint takes no focus).
        return true;
    }
    void SetHelpCursor() override { FWindow.Memo->viewport()->setCursor(Qt::WhatsThisCursor); }

private:
    TfntVorkul& FWindow;
    QImage FSpeaker;
};

class TLinkHost final : public ILinkHost {
public:
    explicit TLinkHost(TfntVorkul& W) : FWindow(W) {}
    void FreeHint() override { ::FreeHint(); }
    void ClearNext() override { FWindow.ClearNext(); }
    void PushPred() override { FWindow.PushPred(); }
    // ProgramSelect holds the history for the time of the selection.
    void SelectNode(TTreeNode* Node) override { FWindow.ProgramSelect(Node); }
    ILevelLinks* LevelOf(const TScriptObj& Script) override {
        return LevelLinksOf ? LevelLinksOf(Script) : nullptr;
    }

private:
    TfntVorkul& FWindow;
};

// Frees the hint when the pointer leaves the view or moves where no token can be (the
// gutter, below the last row): the view's own hover handler only sees the text's rows.
class TLeaveWatch final : public QObject {
public:
    TLeaveWatch(TScriptView* View, std::string* FailedKey)
        : QObject(View), FView(View), FFailedKey(FailedKey) {}

protected:
    bool eventFilter(QObject*, QEvent* Event) override {
        if (Event->type() == QEvent::Leave) {
            forget();
        } else if (Event->type() == QEvent::MouseMove) {
            const auto* m = static_cast<QMouseEvent*>(Event);
            const int x = int(m->position().x()), y = int(m->position().y());
            if (x < TScriptView::TextLeft || FView->RowAt(y) >= FView->RowCount()) forget();
        }
        return false;
    }

private:
    void forget() {
        FreeHint();
        FFailedKey->clear();
    }
    TScriptView* FView;
    std::string* FFailedKey;
};

struct TLinks {
    explicit TLinks(TfntVorkul& W) : Hints(W), Links(W) {}
    THintHost Hints;
    TLinkHost Links;
    std::string FailedKey; // the token whose preview failed, not tried again while hovered
};

} // namespace

void InstallScriptLinks(TfntVorkul& Window) {
    TScriptView* view = Window.Memo;
    auto links = std::make_shared<TLinks>(Window);
    view->viewport()->installEventFilter(new TLeaveWatch(view, &links->FailedKey));
    TfntVorkul* w = &Window;
    view->OnShowLinkHint = [w, links](int Line, int X, QPoint Global) {
        TScriptObj* s = w->ShownScript();
        if (!s) return;
        Guard([&] {
            ShowLinkHint(*s, Line, X, {Global.x(), Global.y()}, links->Hints, links->FailedKey,
                         Language);
        });
    };
    view->OnFollowLink = [w, links](int Line, int X, QPoint) {
        TScriptObj* s = w->ShownScript();
        if (!s) return false;
        bool done = false;
        Guard([&] {
            const std::string model = s->FObj ? s->FObj->FFileName : std::string();
            const std::vector<int32_t>* lineToRow = s->FShowMode == 1 ? nullptr : &s->FLineToRow;
            done = FollowLink(*s, Line, X, nullptr, model, lineToRow, links->Links);
        });
        return done;
    };
}

// The Script page's hover previews and double-click links.
#include "shell/u_MainLinks.h"

#include "archive/u_PakTree.h"
#include "platform/qt/QtText.h"
#include "scene/u_Level.h"
#include "script/u_ScriptPreview.h"
#include "script/u_ScriptView.h"
#include "shell/u_Guard.h"
#include "shell/u_Hint.h"
#include "shell/u_Main.h"

#include <QComboBox>
#include <QEvent>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QMouseEvent>

std::function<ILevelLinks*(const TScriptObj&)> LevelLinksOf = [](const TScriptObj&) {
    return static_cast<ILevelLinks*>(nullptr);
};

namespace {

// The window's loaded level as links reach it: an object is found in the level's own list
// and shown by choosing it in the 3D page's object list.
class TLevelLinks final : public ILevelLinks {
public:
    explicit TLevelLinks(TfntVorkul& W) : FWindow(W) {}
    int FindObject(const std::string& Name) const override {
        const TArx_Level* level = FWindow.Level();
        if (!level) return -1;
        for (size_t i = 0; i < level->FObjects.size(); ++i)
            if (level->FObjects[i].first == Name) return int(i);
        return -1;
    }
    void ShowObject(int Index) override {
        const TArx_Level* level = FWindow.Level();
        if (!level || Index < 0 || size_t(Index) >= level->FObjects.size()) return;
        const QString name = ToQString(level->FObjects[size_t(Index)].first);
        FWindow.nbView->setCurrentIndex(pg3D); // runs the page change
        {
            const QSignalBlocker quiet(FWindow.cbObjLevel);
            FWindow.cbObjLevel->setCurrentIndex(FWindow.cbObjLevel->findText(name, Qt::MatchFixedString));
        }
        FWindow.cbObjLevelChange();
    }

private:
    TfntVorkul& FWindow;
};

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
    // A script reaches the level it belongs to while that level is the one shown.
    auto level = std::make_shared<TLevelLinks>(Window);
    LevelLinksOf = [w = &Window, level](const TScriptObj& Script) -> ILevelLinks* {
        const TArx_Level* shown = w->Level();
        return Script.FLevel && Script.FLevel == shown && shown->FLoaded ? level.get() : nullptr;
    };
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
        // No link is followed while a run is in progress (nor Back, Forward, "Teleport to").
        if (!s || w->Working()) return false;
        bool done = false;
        Guard([&] {
            const std::string model = s->FObj ? s->FObj->FFileName : std::string();
            const std::vector<int32_t>* lineToRow = s->FShowMode == 1 ? nullptr : &s->FLineToRow;
            done = FollowLink(*s, Line, X, nullptr, model, lineToRow, links->Links);
        });
        return done;
    };
}

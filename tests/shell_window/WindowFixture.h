#pragma once
// The real main window on a generated game folder, with the message box and the desktop
// opener replaced and the dispatch's resets recorded.
#include "archive/u_Pak.h"
#include "shell/u_Guard.h"
#include "shell/u_Main.h"
#include "tests/support/SampleGame.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"
#include "tests/support/WaitForPaint.h"

#include <QDrag>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

class TRecordingBox : public IMessageBox {
public:
    void Show(const std::string& Text) override { Messages.push_back(Text); }
    bool Ask(const std::string& Text) override {
        Questions.push_back(Text);
        return Answer;
    }
    std::vector<std::string> Messages;
    std::vector<std::string> Questions;
    bool Answer = true; // what every question is answered
};

class TRecordingOpener : public IShellOpener {
public:
    bool Open(const std::string& File) override {
        Opened.push_back(File);
        return Answer;
    }
    std::vector<std::string> Opened;
    bool Answer = true; // false: the desktop has no program for the file
};

// The screen as X shows it, for a person to look at, into the folder VORKUL_SHOTS names.
inline void KeepScreen(const char* Name) {
    if (const char* dir = std::getenv("VORKUL_SHOTS"))
        QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromUtf8(dir) + "/" + Name +
                                                             ".png");
}

// The window with its reset steps recorded in order (each still does its work).
class TTestWindow : public TfntVorkul {
public:
    using TfntVorkul::ShowBitmap;
    explicit TTestWindow(const TStartOptions& o) : TfntVorkul(o) {}
    std::vector<std::string> Calls;
    // Answers for the drop target of a drag out (none: Qt runs the drag).
    std::function<Qt::DropAction(QDrag*)> OnDrag;
    int Drags = 0;

protected:
    Qt::DropAction ExecDrag(QDrag* Drag) override {
        ++Drags;
        if (!OnDrag) return TfntVorkul::ExecDrag(Drag);
        const Qt::DropAction a = OnDrag(Drag);
        Drag->deleteLater();
        return a;
    }
    void ClearHistory() override {
        Calls.push_back("ClearHistory");
        TfntVorkul::ClearHistory();
    }
    void ClearShownScript() override {
        Calls.push_back("ClearShownScript");
        TfntVorkul::ClearShownScript();
    }
    void ClearScriptRows() override {
        Calls.push_back("ClearScriptRows");
        TfntVorkul::ClearScriptRows();
    }
    void ClearLevel() override {
        Calls.push_back("ClearLevel");
        TfntVorkul::ClearLevel();
    }
    void ClearTextureCache() override {
        Calls.push_back("ClearTextureCache");
        TfntVorkul::ClearTextureCache();
    }
    void FreeHintWindow() override {
        Calls.push_back("FreeHintWindow");
        TfntVorkul::FreeHintWindow();
    }
};

class WindowTest : public testing::Test {
protected:
    void SetUp() override {
        Game = WriteSampleGame(Dir.Path() / "Arx Fatalis");
        setenv("VORKUL_CONFIG", Game.Settings.c_str(), 1);
        OldBox = SetMessageBoxService(&Box);
    }
    void TearDown() override {
        Window.reset();
        SetMessageBoxService(OldBox);
        unsetenv("VORKUL_CONFIG");
    }
    // Starts the window (after the test added what it needs to the folder) and shows it.
    TTestWindow& Start() {
        TStartOptions o = Options;
        o.Opener = &Opener;
        Window = std::make_unique<TTestWindow>(o);
        Window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Window.get(), 30000));
        return *Window;
    }
    TTreeNode* Node(const std::string& Path) {
        TTreeNode* n = FindNodeExact(Window->ArxTree(), Path);
        EXPECT_NE(n, nullptr) << Path;
        return n;
    }
    std::vector<int> VisibleTabs() const {
        std::vector<int> v;
        for (int p = pgInfo; p <= pgSound; ++p)
            if (Window->TabVisible(p)) v.push_back(p);
        return v;
    }

    TTempDir Dir;
    TSampleGame Game;
    TRecordingBox Box;
    IMessageBox* OldBox = nullptr;
    TRecordingOpener Opener;
    TStartOptions Options; // what a test adds to the start (the opener is always Opener)
    std::unique_ptr<TTestWindow> Window;
};

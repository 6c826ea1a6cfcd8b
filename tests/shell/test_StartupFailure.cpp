// Start-up ends when OpenGL or the sound device cannot be used.
#include "platform/qt/SoundLib.h"
#include "shell/u_Guard.h"
#include "shell/u_Main.h"

#include <gtest/gtest.h>

namespace {
class TBox : public IMessageBox {
public:
    void Show(const std::string& Text) override { Messages.push_back(Text); }
    std::vector<std::string> Messages;
};
} // namespace

// The offscreen platform has no OpenGL: the probe fails, the message shows, start-up ends.
TEST(StartupFailure, NoOpenGLShowsTheSystemErrorAndEnds) {
    TBox box;
    IMessageBox* old = SetMessageBoxService(&box);
    TStartOptions o;
    o.StartSound = false;
    try {
        TfntVorkul w(o);
        ADD_FAILURE() << "the window started without OpenGL";
    } catch (const EStartupAbort& e) {
        EXPECT_EQ(e.ExitCode, 1);
    }
    SetMessageBoxService(old);
    EXPECT_EQ(box.Messages, std::vector<std::string>{"A call to an OS function failed"});
    EXPECT_EQ(fntVorkul, nullptr);
}

// The lines go to standard output, and a message box shows them with how to run silent.
TEST(StartupFailure, NoSoundDeviceWritesTwoLinesShowsThemAndEnds) {
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    TBox box;
    IMessageBox* old = SetMessageBoxService(&box);
    TStartOptions o;
    o.ProbeOpenGL = false;
    testing::internal::CaptureStdout();
    bool aborted = false;
    try {
        TfntVorkul w(o);
    } catch (const EStartupAbort& e) {
        aborted = e.ExitCode == 1;
    }
    const std::string out = testing::internal::GetCapturedStdout();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SetMessageBoxService(old);
    EXPECT_TRUE(aborted);
    EXPECT_EQ(out.rfind("Error! Initializing\n", 0), 0u) << out;
    ASSERT_GT(out.size(), std::string("Error! Initializing\n").size() + 1); // the library's text
    EXPECT_EQ(out.back(), '\n');
    EXPECT_FALSE(SoundRunning());
    EXPECT_EQ(fntVorkul, nullptr);
    // The box: the same two lines, then the way to start without a sound device.
    ASSERT_EQ(box.Messages.size(), 1u);
    const std::string& shown = box.Messages[0];
    EXPECT_EQ(shown.rfind(out.substr(0, out.size() - 1) + "\n\n", 0), 0u) << shown;
    EXPECT_NE(shown.find("SDL_AUDIODRIVER=dummy"), std::string::npos) << shown;
}

TEST(StartupFailure, OldSoundLibraryWritesTheVersionLineShowsItAndEnds) {
    const TSoundVersion old{2, 5, 9};
    TBox box;
    IMessageBox* oldBox = SetMessageBoxService(&box);
    TStartOptions o;
    o.ProbeOpenGL = false;
    o.SoundVersion = &old;
    testing::internal::CaptureStdout();
    bool aborted = false;
    try {
        TfntVorkul w(o);
    } catch (const EStartupAbort& e) {
        aborted = e.ExitCode == 1;
    }
    const std::string out = testing::internal::GetCapturedStdout();
    SetMessageBoxService(oldBox);
    const std::string line =
        "Error: You are using SDL_mixer version 2.5.9.  You should be using version 2.6.0";
    EXPECT_TRUE(aborted);
    EXPECT_EQ(out, line + "\n");
    EXPECT_EQ(box.Messages, std::vector<std::string>{line});
    EXPECT_FALSE(SoundRunning()); // the device was never opened
    EXPECT_EQ(fntVorkul, nullptr);
}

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

TEST(StartupFailure, NoSoundDeviceWritesTwoLinesAndEnds) {
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    TStartOptions o;
    o.ProbeOpenGL = false;
    testing::internal::CaptureStdout();
    bool aborted = false;
    try {
        TfntVorkul w(o);
    } catch (const EStartupAbort&) {
        aborted = true;
    }
    const std::string out = testing::internal::GetCapturedStdout();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    EXPECT_TRUE(aborted);
    EXPECT_EQ(out.rfind("Error! Initializing\n", 0), 0u) << out;
    EXPECT_GT(out.size(), std::string("Error! Initializing\n").size() + 1); // the library's text
    EXPECT_FALSE(SoundRunning());
}

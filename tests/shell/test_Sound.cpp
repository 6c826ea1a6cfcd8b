// The WAV player and the samples over SDL_mixer, on SDL's dummy audio driver.
#include "platform/qt/SoundLib.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"
#include "tests/support/WavFixture.h"

#include <gtest/gtest.h>

namespace {
// Runs until the mixer has played a sample of Ms milliseconds on a channel of its own: the
// music and the channels are mixed together, so the music has had that long too.
void mixFor(int Ms) {
    // The tone's length sets the wait, so mixFor(200) returns after about 200 ms of mixed sound,
    // however fast the driver runs.
    std::string wav = BuildWav(ToneSamples(220, Ms));
    TSoundSample s = SoundSampleLoad(wav.data(), wav.size());
    // A failed ASSERT here leaves only this helper; the calling test goes on.
    ASSERT_NE(s, nullptr) << SoundGetError();
    const int channel = SoundPlaySound(-1, s);
    ASSERT_GE(channel, 0);
    EXPECT_TRUE(WaitFor([&] { return !SoundIsPlaying(channel); }));
    SoundSampleFree(s);
}

// Opens the sound device before each test and closes it afterwards. Objects local to a test body
// are destroyed before TearDown, so a player is gone by the time SoundClose runs. If SetUp fails,
// the body is skipped but TearDown still runs.
class Sound : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SoundInit()) << SoundGetError(); }
    void TearDown() override { SoundClose(); }
};
} // namespace

TEST_F(Sound, PlayPauseStop) {
    // Declared before the player and so destroyed after it: the file outlives the player that has
    // it open.
    TTempDir dir;
    TWavPlayer player;
    // Twenty seconds, so that the tone cannot run out during the waits below.
    player.FileName = dir.Write("tone.wav", BuildWav(ToneSamples(440, 20000))).string();
    player.Open();
    EXPECT_EQ(player.State(), TWavPlayer::TState::Stopped);
    EXPECT_NEAR(player.Length(), 20000, 5);
    EXPECT_EQ(player.Position(), 0);

    player.Play();
    EXPECT_EQ(player.State(), TWavPlayer::TState::Playing);
    // The state is Playing at once, but the position moves only when the mixer has taken some of
    // the music.
    ASSERT_TRUE(WaitFor([&] { return player.Position() > 0; })) << "the sound does not play";
    const int playing = player.Position();

    player.Pause(); // keeps the position
    EXPECT_EQ(player.State(), TWavPlayer::TState::Paused);
    const int paused = player.Position();
    // Not an equality: the music may advance between reading the position and pausing.
    EXPECT_GE(paused, playing);
    mixFor(200);
    EXPECT_EQ(player.Position(), paused);

    player.Play(); // resumes from there
    EXPECT_EQ(player.State(), TWavPlayer::TState::Playing);
    EXPECT_TRUE(WaitFor([&] { return player.Position() > paused; }));

    player.Stop();
    EXPECT_EQ(player.State(), TWavPlayer::TState::Stopped);
    const int stopped = player.Position();
    // Stop keeps the position reached after the resume; it takes Seek(0) to go back to the start.
    EXPECT_GT(stopped, paused);
    player.Seek(0);
    EXPECT_EQ(player.Position(), 0);

    player.Close();
    EXPECT_FALSE(player.IsOpen());
    EXPECT_EQ(player.State(), TWavPlayer::TState::Closed);
}

TEST_F(Sound, PlaysToTheEndAndThenFromTheStart) {
    TTempDir dir;
    TWavPlayer player;
    player.FileName = dir.Write("short.wav", BuildWav(ToneSamples(440, 150))).string();
    player.Open();
    player.Play();
    // The result is not checked here: if the wait times out, the state check below fails.
    WaitFor([&] { return player.State() != TWavPlayer::TState::Playing; });
    EXPECT_EQ(player.State(), TWavPlayer::TState::Stopped);
    EXPECT_EQ(player.Position(), player.Length());
    player.Play();
    EXPECT_EQ(player.State(), TWavPlayer::TState::Playing);
    // Had Play stayed at the end, the position would still equal the length.
    EXPECT_LT(player.Position(), player.Length());
}

TEST_F(Sound, FileThatIsNoSoundFailsToOpen) {
    TTempDir dir;
    TWavPlayer player;
    // The leading tag is right, but bytes 8 to 11 read "not " where a wave file has "WAVE".
    player.FileName = dir.Write("bad.wav", "RIFF....not a wave at all").string();
    EXPECT_THROW(player.Open(), std::runtime_error);
    EXPECT_FALSE(player.IsOpen());
    player.FileName = (dir.Path() / "missing.wav").string();
    EXPECT_THROW(player.Open(), std::runtime_error);
}

TEST_F(Sound, SamplesFromMemoryOnFreeChannels) {
    const std::string wav = BuildWav(ToneSamples(440, 500));
    std::string copy = wav;
    TSoundSample s = SoundSampleLoad(copy.data(), copy.size());
    ASSERT_NE(s, nullptr) << SoundGetError();
    copy.assign(copy.size(), '\0'); // the library keeps its own copy
    const int a = SoundPlaySound(-1, s);
    // The first channel is still busy with the 500 ms tone, so asking for a free one (-1) must
    // give another, though both play the same sample.
    const int b = SoundPlaySound(-1, s);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_NE(a, b);
    EXPECT_LT(a, 32);
    EXPECT_TRUE(SoundIsPlaying(a));
    SoundStopAll();
    EXPECT_FALSE(SoundIsPlaying(a));
    EXPECT_FALSE(SoundIsPlaying(b));
    EXPECT_FALSE(SoundIsPlaying(-3));
    SoundSampleFree(s);
    // Unlike the player's Open, which throws, loading a bad sample returns null.
    EXPECT_EQ(SoundSampleLoad("junk", 4), nullptr);
}

TEST_F(Sound, StopAllLeavesThePlayerPlaying) {
    TTempDir dir;
    TWavPlayer player;
    player.FileName = dir.Write("tone.wav", BuildWav(ToneSamples(440, 1000))).string();
    player.Open();
    player.Play();
    // The player's music is not on one of the sample channels this call stops.
    SoundStopAll();
    EXPECT_EQ(player.State(), TWavPlayer::TState::Playing);
}

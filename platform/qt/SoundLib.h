#pragma once
// The sound library: animation samples over SDL2_mixer (chunks loaded from memory, 32
// channels at 44100 Hz), and the WAV player of the Sound page over SDL2_mixer's music.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Mix_Chunk;
struct _Mix_Music;

// ---- library ----

struct TSoundVersion {
    int Major = 0, Minor = 0, Patch = 0;
};
// The version of the SDL_mixer library the program runs with.
TSoundVersion SoundGetVersion();
// The oldest version the viewer accepts: 2.6.0, the first with the music length and
// position (Mix_MusicDuration, Mix_GetMusicPosition) that the WAV player uses.
constexpr TSoundVersion SoundRequiredVersion{2, 6, 0};
bool SoundVersionOk(const TSoundVersion& Have, const TSoundVersion& Need = SoundRequiredVersion);
std::string SoundVersionText(const TSoundVersion& v); // "2.6.2"
// The start-up line for a library older than the one required.
std::string SoundVersionMessage(const TSoundVersion& Have);
// How to start the viewer without a sound device, for the start-up's message box.
extern const char* const SoundSilentHint;

// Opens the audio device: 44100 Hz, 32 channels. False on failure (see SoundGetError).
bool SoundInit();
// The text of the last error of the library.
std::string SoundGetError();
// Closes the device and the library; harmless when it is not open.
void SoundClose();
bool SoundRunning();

// ---- samples (animation sounds) ----

using TSoundSample = Mix_Chunk*;
// A sample from a complete sound file in memory (the library copies what it needs);
// none when the data cannot be loaded or the library is not running.
TSoundSample SoundSampleLoad(const void* Data, size_t Size);
// Plays on a free channel (Channel -1) or on the given one; returns the channel, -1 on failure.
int SoundPlaySound(int Channel, TSoundSample Sample);
bool SoundIsPlaying(int Channel);
// Halts every channel (the WAV player is not touched).
void SoundStopAll();
void SoundSampleFree(TSoundSample Sample);

// ---- the WAV player ----

// One open sound file with Play, Pause and Stop, a position and a length (milliseconds).
class TWavPlayer {
public:
    enum class TState { Closed, Stopped, Playing, Paused };
    TWavPlayer() = default;
    ~TWavPlayer();
    TWavPlayer(const TWavPlayer&) = delete;
    TWavPlayer& operator=(const TWavPlayer&) = delete;

    // The file the player is to open (empty: none).
    std::string FileName;
    // Opens FileName, stopped at position 0; throws std::runtime_error when it cannot.
    void Open();
    // Opens a sound file held in memory (the player keeps the bytes), stopped at position 0;
    // FileName is left alone. Throws std::runtime_error when it cannot.
    void OpenData(std::vector<uint8_t> Data);
    // The open sound came from OpenData.
    bool FromMemory() const { return FMusic && !FData.empty(); }
    void Close();
    // Plays from the position (resumes when paused; from the start after the end).
    void Play();
    // Pauses while playing; resumes while paused.
    void Pause();
    // Stops and keeps the position.
    void Stop();
    // Moves the position (clamped to the length).
    void Seek(int Ms);
    int Length() const;
    int Position() const;
    TState State() const;
    bool IsOpen() const { return FMusic != nullptr; }

private:
    _Mix_Music* FMusic = nullptr;
    std::vector<uint8_t> FData; // what OpenData's sound plays from
    mutable TState FState = TState::Closed;
    mutable int FPosition = 0; // while stopped or paused
};

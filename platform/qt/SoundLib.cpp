/*
 * Plays short samples on mixer channels and longer sounds through the mixer's single music slot.
 * SoundInit has to succeed first: it sets gRunning, which loading and playing check. Several
 * TWavPlayer objects can be open at once, but one music plays at a time, so gMusicOwner tells
 * whose it is. A player keeps its own state and position, and State() corrects them when asked,
 * because nothing reports the end of a sound; Play, Pause, Stop and Position go through it.
 */
#include "platform/qt/SoundLib.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace {
bool gRunning = false;
TWavPlayer* gMusicOwner = nullptr; // the player whose music the library holds

int msOf(double seconds) {
    if (!(seconds > 0)) return 0; // NaN and negatives (unknown) give 0
    const double ms = std::round(seconds * 1000.0);
    // Tested before the cast, because converting a double outside the range of int is undefined.
    return ms >= 2147483647.0 ? 2147483647 : int(ms);
}
} // namespace

TSoundVersion SoundGetVersion() {
    const SDL_version* v = Mix_Linked_Version();
    return {v->major, v->minor, v->patch};
}

// The first part that differs decides: 3.0.0 satisfies 2.6.0 although its minor number is lower,
// and 2.5.9 does not.
bool SoundVersionOk(const TSoundVersion& Have, const TSoundVersion& Need) {
    if (Have.Major != Need.Major) return Have.Major > Need.Major;
    if (Have.Minor != Need.Minor) return Have.Minor > Need.Minor;
    return Have.Patch >= Need.Patch;
}

std::string SoundVersionText(const TSoundVersion& v) {
    return std::to_string(v.Major) + "." + std::to_string(v.Minor) + "." + std::to_string(v.Patch);
}

std::string SoundVersionMessage(const TSoundVersion& Have) {
    return "Error: You are using SDL_mixer version " + SoundVersionText(Have) +
           ".  You should be using version " + SoundVersionText(SoundRequiredVersion);
}

const char* const SoundSilentHint =
    "To run the viewer without sound, start it with the environment variable "
    "SDL_AUDIODRIVER=dummy, for example: SDL_AUDIODRIVER=dummy vorkul";

bool SoundInit() {
    if (gRunning) return true;
    // Without this hint SDL catches SIGINT and SIGTERM and turns them into quit events. It is read
    // when SDL starts up, so it has to be set before the next call.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    // A buffer of 2048 sample frames at 44100 Hz holds about 46 ms, which bounds how late a sound
    // starts.
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 2048) != 0) return false;
    Mix_AllocateChannels(32);
    gRunning = true;
    return true;
}

std::string SoundGetError() {
    const char* e = Mix_GetError();
    return e && *e ? e : "Unknown error";
}

void SoundClose() {
    // The playing music is halted and freed while the device is still open.
    if (gMusicOwner) gMusicOwner->Close();
    if (gRunning) {
        Mix_HaltChannel(-1);
        Mix_CloseAudio();
    }
    gRunning = false;
    Mix_Quit();
    SDL_Quit(); // the program uses SDL for sound only; this also frees its hints
}

bool SoundRunning() {
    return gRunning;
}

TSoundSample SoundSampleLoad(const void* Data, size_t Size) {
    // SDL takes the size as an int, hence the upper limit.
    if (!gRunning || !Data || Size == 0 || Size > size_t(INT32_MAX)) return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(Data, int(Size));
    if (!rw) return nullptr;
    // The 1 hands rw over to the loader, which closes it even when loading fails.
    return Mix_LoadWAV_RW(rw, 1); // decodes into a buffer of its own
}

int SoundPlaySound(int Channel, TSoundSample Sample) {
    if (!gRunning || !Sample) return -1;
    // Any negative channel means the first free one; 0 is the number of repeats, so the sample
    // plays once.
    return Mix_PlayChannel(Channel < 0 ? -1 : Channel, Sample, 0);
}

bool SoundIsPlaying(int Channel) {
    // Mix_AllocateChannels(-1) returns the channel count without changing it. A negative channel
    // is refused because Mix_Playing(-1) would count all playing channels.
    if (!gRunning || Channel < 0 || Channel >= Mix_AllocateChannels(-1)) return false;
    return Mix_Playing(Channel) != 0;
}

void SoundStopAll() {
    if (gRunning) Mix_HaltChannel(-1);
}

void SoundSampleFree(TSoundSample Sample) {
    // Mix_FreeChunk also halts a channel that is still playing the sample.
    if (Sample) Mix_FreeChunk(Sample);
}

// ---- TWavPlayer ----

TWavPlayer::~TWavPlayer() {
    Close();
}

void TWavPlayer::Open() {
    // The old sound goes first, so a failed open leaves the player closed.
    Close();
    if (!gRunning) throw std::runtime_error("The sound device is not open.");
    FMusic = Mix_LoadMUS(FileName.c_str());
    if (!FMusic) throw std::runtime_error("Unable to open " + FileName + ": " + SoundGetError());
    FState = TState::Stopped;
    FPosition = 0;
}

void TWavPlayer::OpenData(std::vector<uint8_t> Data) {
    Close();
    if (!gRunning) throw std::runtime_error("The sound device is not open.");
    if (Data.empty() || Data.size() > size_t(INT32_MAX))
        throw std::runtime_error("Unable to open the sound: no sound data of that size.");
    // The bytes are moved in before loading because the music streams from this buffer; FData must
    // stay unchanged until the music is freed.
    FData = std::move(Data);
    FMusic = Mix_LoadMUS_RW(SDL_RWFromConstMem(FData.data(), int(FData.size())), 1);
    if (!FMusic) {
        FData.clear();
        throw std::runtime_error("Unable to open the sound: " + SoundGetError());
    }
    FState = TState::Stopped;
    FPosition = 0;
}

void TWavPlayer::Close() {
    if (!FMusic) {
        FData.clear();
        return;
    }
    if (gMusicOwner == this) {
        // The order matters: halt, free the music, then drop the bytes it reads from.
        Mix_HaltMusic();
        gMusicOwner = nullptr;
    }
    Mix_FreeMusic(FMusic);
    FMusic = nullptr;
    FData.clear();
    FState = TState::Closed;
    FPosition = 0;
}

// Const for callers, yet it updates the mutable state: a player marked Playing becomes Stopped
// once its music has ended or another player has taken the slot.
TWavPlayer::TState TWavPlayer::State() const {
    // A file that played to its end stands stopped at its end.
    if (FState == TState::Playing && (gMusicOwner != this || !Mix_PlayingMusic())) {
        FState = TState::Stopped;
        FPosition = Length();
    }
    return FState;
}

void TWavPlayer::Play() {
    if (!FMusic) return;
    switch (State()) {
    case TState::Playing:
        return;
    case TState::Paused:
        Mix_ResumeMusic();
        FState = TState::Playing;
        return;
    default:
        break;
    }
    int from = FPosition;
    // At the end, such as 3000 of 3000 ms, play starts over. An unknown length counts as 0, so
    // that sound starts from 0 too.
    if (from >= Length()) from = 0;
    if (Mix_PlayMusic(FMusic, 0) != 0) throw std::runtime_error(SoundGetError());
    gMusicOwner = this;
    // The position can be set only on music that is already playing, so this follows
    // Mix_PlayMusic.
    if (from > 0) Mix_SetMusicPosition(from / 1000.0);
    FState = TState::Playing;
}

void TWavPlayer::Pause() {
    switch (State()) {
    case TState::Playing:
        // Read while the state is still Playing; afterwards Position() would return the old
        // FPosition.
        FPosition = Position();
        Mix_PauseMusic();
        FState = TState::Paused;
        break;
    case TState::Paused:
        Mix_ResumeMusic();
        FState = TState::Playing;
        break;
    default:
        break;
    }
}

void TWavPlayer::Stop() {
    const TState s = State();
    if (s == TState::Playing || s == TState::Paused) {
        FPosition = Position();
        if (gMusicOwner == this) Mix_HaltMusic();
        gMusicOwner = nullptr;
        FState = TState::Stopped;
    }
}

// While stopped, only FPosition changes and the next Play starts there; otherwise the library's
// own position is moved as well.
void TWavPlayer::Seek(int Ms) {
    if (!FMusic) return;
    FPosition = std::clamp(Ms, 0, Length());
    if (State() != TState::Stopped && gMusicOwner == this) Mix_SetMusicPosition(FPosition / 1000.0);
}

int TWavPlayer::Length() const {
    return FMusic ? msOf(Mix_MusicDuration(FMusic)) : 0;
}

int TWavPlayer::Position() const {
    if (!FMusic) return 0;
    if (State() == TState::Playing && gMusicOwner == this)
        return std::min(msOf(Mix_GetMusicPosition(FMusic)), Length());
    return FPosition;
}

#pragma once
// Writes small PCM WAV files for tests and sample data.
#include <cstdint>
#include <string>
#include <vector>

// A RIFF/WAVE file of 16-bit PCM samples (interleaved when Channels > 1).
std::string BuildWav(const std::vector<int16_t>& Samples, int SampleRate = 22050, int Channels = 1);
// A sine tone of Ms milliseconds, amplitude as a fraction of full scale, faded in and out.
std::vector<int16_t> ToneSamples(double Hz, int Ms, int SampleRate = 22050, double Amplitude = 0.4);

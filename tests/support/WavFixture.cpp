/*
 * Makes a WAV in memory: ToneSamples computes the samples and BuildWav puts the 44-byte header in
 * front of them.
 */
#include "tests/support/WavFixture.h"
#include "tests/support/ByteWriter.h"

#include <algorithm>
#include <cmath>

std::string BuildWav(const std::vector<int16_t>& Samples, int SampleRate, int Channels) {
    const uint32_t dataBytes = uint32_t(Samples.size() * 2);
    std::string s = "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data chunk's head make 36.
    Put32(s, 36 + dataBytes);
    s += "WAVEfmt ";
    Put32(s, 16);
    Put16(s, 1); // PCM
    Put16(s, uint16_t(Channels));
    Put32(s, uint32_t(SampleRate));
    Put32(s, uint32_t(SampleRate * Channels * 2));
    Put16(s, uint16_t(Channels * 2));
    Put16(s, 16);
    s += "data";
    Put32(s, dataBytes);
    for (int16_t v : Samples) Put16(s, uint16_t(v));
    return s;
}

std::vector<int16_t> ToneSamples(double Hz, int Ms, int SampleRate, double Amplitude) {
    // 64 bits keep the product from overflowing; a negative length gives no samples.
    const int n = std::max(0, int(int64_t(SampleRate) * Ms / 1000));
    // At most half the tone: 5 ms at 22050 Hz are 110 samples, so each fade takes 55 instead of
    // 220. With a fade of 0 neither division below is reached.
    const int fade = std::min(n / 2, SampleRate / 100); // 10 ms
    std::vector<int16_t> out(static_cast<size_t>(n));
    const double twoPi = 6.283185307179586;
    for (int i = 0; i < n; ++i) {
        double env = 1.0;
        if (i < fade) env = double(i) / fade;
        if (n - 1 - i < fade) env = std::min(env, double(n - 1 - i) / fade);
        out[size_t(i)] =
            int16_t(std::lround(32767.0 * Amplitude * env * std::sin(twoPi * Hz * i / SampleRate)));
    }
    return out;
}

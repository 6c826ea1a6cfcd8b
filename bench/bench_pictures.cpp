// Picture decoding speed against its floors: a plain memcpy of the same pixel bytes for BMP
// and TGA, and libjpeg's own decompression of the same file (same output format) for JPEG.
#include "archive/u_PakPicture.h"
#include "tests/support/PictureFixtures.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include <jpeglib.h>

namespace {

// One picture is 2048 * 2048 pixels: 12 MiB at 24 bits and 16 MiB at 32 bits.
constexpr int Side = 2048;

// A 32-bit picture of runs (flat spans) and noise (raw spans) of 1 to 64 pixels, about half
// each, spans running on across row ends.
TBitmap RunsAndNoise() {
    TBitmap b;
    b.Allocate(Side, Side, 32);
    b.RedMask = 0x00FF0000;
    b.GreenMask = 0x0000FF00;
    b.BlueMask = 0x000000FF;
    b.AlphaMask = 0xFF000000;
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    uint8_t* p = b.Pixels.data();
    uint8_t* const end = p + b.Pixels.size();
    while (p < end) {
        // Spans are 1 to 64 pixels, cut to what is left. The buffer is a multiple of 4 bytes, so p
        // lands exactly on end and the loop stops.
        const size_t span = std::min<size_t>(1 + next() % 64, size_t(end - p) / 4);
        // Bit 16 is taken because the lowest bit of this generator just flips on every step.
        const bool flat = (next() >> 16) & 1;
        const uint32_t colour = next();
        for (size_t i = 0; i < span; ++i, p += 4) {
            // In a flat span each pixel repeats one colour, which run-length coding can pack; in a
            // noisy span each pixel draws a new value, which it can't.
            const uint32_t v = flat ? colour : next();
            std::memcpy(p, &v, 4);
        }
    }
    return b;
}

// Smooth shading with some detail, as a texture would have.
TBitmap Shaded() {
    TBitmap b;
    b.Allocate(Side, Side, 24);
    uint32_t seed = 777;
    for (int y = 0; y < Side; ++y) {
        uint8_t* row = b.ScanLine(y);
        for (int x = 0; x < Side; ++x) {
            seed = seed * 1664525u + 1013904223u;
            // The top four bits give 0 to 15. At x = 100 with noise 5 the first byte is 100 / 8 +
            // 5 = 17.
            const int noise = int(seed >> 28);
            row[3 * x] = uint8_t((x / 8 + noise) & 255);
            row[3 * x + 1] = uint8_t((y / 8 + noise) & 255);
            // Adds a chequerboard of 64-pixel squares to a diagonal ramp, without noise: at x =
            // 64, y = 0 it is 4 + 64 = 68. Sums above 255 wrap, which adds hard edges.
            row[3 * x + 2] = uint8_t(((x + y) / 16 + ((x / 64 + y / 64) & 1) * 64) & 255);
        }
    }
    return b;
}

// The encoded files are made once and fetched before the timed loops, so no encoding is measured.
const TBytes& Bmp24() {
    static const TBytes f = WriteBmp(MakePatternBitmap(Side, Side, 24));
    return f;
}
const TBytes& TgaRle32() {
    static const TBytes f = WriteTga(RunsAndNoise(), {.BitsPerPixel = 32, .Rle = true});
    return f;
}
const TBytes& Jpeg() {
    static const TBytes f = WriteJpeg(Shaded(), {.Quality = 90});
    return f;
}

void Memcpy(benchmark::State& State, size_t Bytes) {
    // Filling both buffers touches their pages beforehand, so the loop doesn't pay for first-time
    // page faults.
    std::vector<uint8_t> src(Bytes, 1), dst(Bytes, 0);
    for (auto _ : State) {
        std::memcpy(dst.data(), src.data(), Bytes);
        benchmark::DoNotOptimize(dst.data());
        // Tells the compiler that memory may be read here, so it can't drop or merge the repeated
        // copies.
        benchmark::ClobberMemory();
    }
    State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Bytes));
}

void BM_Memcpy24(benchmark::State& State) {
    Memcpy(State, size_t(Side) * Side * 3);
}
void BM_Memcpy32(benchmark::State& State) {
    Memcpy(State, size_t(Side) * Side * 4);
}

void BM_DecodeBmp24(benchmark::State& State) {
    const TBytes& f = Bmp24();
    for (auto _ : State) {
        // The bitmap is made and released on every pass, so the decoder also pays for memory that
        // the memcpy floor reuses.
        auto b = DecodeBmp(f.data(), f.size());
        benchmark::DoNotOptimize(b->Pixels.data());
    }
    State.SetBytesProcessed(int64_t(State.iterations()) * Side * Side * 3);
}

void BM_DecodeTgaRle32(benchmark::State& State) {
    const TBytes& f = TgaRle32();
    for (auto _ : State) {
        auto b = DecodeTga(f.data(), f.size());
        benchmark::DoNotOptimize(b->Pixels.data());
    }
    // Counts decoded pixels and not file bytes, so the rate can be compared with BM_Memcpy32
    // however well the file packed.
    State.SetBytesProcessed(int64_t(State.iterations()) * Side * Side * 4);
    State.counters["file_MiB"] = double(f.size()) / (1 << 20);
}

// libjpeg alone: the same file to the same blue-green-red rows, into a buffer made once.
void BM_LibjpegPeer(benchmark::State& State) {
    const TBytes& f = Jpeg();
    std::vector<uint8_t> out(size_t(Side) * Side * 3);
    for (auto _ : State) {
        jpeg_decompress_struct info;
        jpeg_error_mgr err;
        // The standard handler ends the process on a fatal decoding error, so there is no result
        // to check below.
        info.err = jpeg_std_error(&err);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, f.data(), static_cast<unsigned long>(f.size()));
        jpeg_read_header(&info, TRUE);
        // Has to come between the two calls around it: reading the header sets the default colour
        // space, and starting the decompression fixes it. This value is an extension of
        // libjpeg-turbo.
        info.out_color_space = JCS_EXT_BGR;
        jpeg_start_decompress(&info);
        const size_t rowBytes = size_t(info.output_width) * 3;
        // The library moves output_scanline on with each row, which both ends the loop and places
        // the next row in the buffer.
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = out.data() + info.output_scanline * rowBytes;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(out.data());
    }
    State.SetBytesProcessed(int64_t(State.iterations()) * Side * Side * 3);
}

void BM_DecodeJpeg(benchmark::State& State) {
    const TBytes& f = Jpeg();
    for (auto _ : State) {
        auto b = DecodeJpeg(f.data(), f.size());
        benchmark::DoNotOptimize(b->Pixels.data());
    }
    State.SetBytesProcessed(int64_t(State.iterations()) * Side * Side * 3);
    State.counters["file_MiB"] = double(f.size()) / (1 << 20);
}

} // namespace

// Each floor is registered next to its decoder, so that they are printed together.
BENCHMARK(BM_Memcpy24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeBmp24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeTgaRle32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegPeer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeJpeg)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

// The 16-bit gray PNG writer next to libpng writing the same frame at
// zlib's level 6 with the same row filter (Sub), and a plain copy of the
// frame, in one run. Each encoder reports the size of its file as the
// counter "bytes"; png_ratios.py prints the writer's time as a multiple of
// libpng's ("old" there) and both sizes.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "BenchmarkMain.h"
#include "SyntheticImages.h"
#include "codecs/CodecSupport.h"
#include "codecs/PngSupport.h"
#include "codecs/Writers.h"

namespace orlenta::bench {
namespace {

// Used only by compressGray16. It sets the yardstick for the PngOld rows, so a change here shifts
// the reported ratio and size even though encodePngGray stays the same.
constexpr int kLibpngLevel = 6;

// A sensor frame of 16 bits: the gray scene of orlenta_bench scaled by 257,
// with noise of +-256 in the low bits, as a deep sensor gives it.
Bitmap makeNoisyScene(int size) {
    const Bitmap& scene = syntheticImage(size);
    Bitmap frame = Bitmap::forOverwrite(size, size, PixelFormat::Gray16);
    // The fixed seed repeats the same noise in each run, so times and file sizes can be compared
    // between runs.
    std::mt19937 random(20260101u);
    std::uniform_int_distribution<int> noise(-256, 256);
    for (int y = 0; y < size; ++y) {
        const std::uint8_t* in = scene.row(y);
        std::uint16_t* out = frame.samples<std::uint16_t>(y);
        // The scene has three equal bytes a pixel, so byte 3 * x is the gray of pixel x. Gray 200
        // becomes 51400 and, with noise, 51144 to 51656. The clamp matters at both ends: black
        // with noise -5 would otherwise wrap to 65531, and 255 * 257 is already 65535.
        for (int x = 0; x < size; ++x)
            out[x] =
                static_cast<std::uint16_t>(std::clamp(in[3 * x] * 257 + noise(random), 0, 65535));
    }
    return frame;
}

// Every sample independent and uniform over 0 .. 65535.
Bitmap makeNoise(int size) {
    // With 16 random bits in every sample there is no redundancy for deflate to find, so a file
    // stays close to the raw size, 134217728 bytes for 8192.
    Bitmap frame = Bitmap::forOverwrite(size, size, PixelFormat::Gray16);
    std::mt19937 random(20260102u);
    std::uniform_int_distribution<int> sample(0, 65535);
    for (int y = 0; y < size; ++y) {
        std::uint16_t* out = frame.samples<std::uint16_t>(y);
        for (int x = 0; x < size; ++x)
            out[x] = static_cast<std::uint16_t>(sample(random));
    }
    return frame;
}

using Frame = const Bitmap& (*)(int size);

// Builds the frame on the first request for a size and keeps it until the program ends. The
// returned reference stays valid when other sizes are added, because std::map does not move its
// elements.
const Bitmap& noisyScene(int size) {
    static std::map<int, Bitmap> frames;
    auto found = frames.find(size);
    if (found == frames.end()) found = frames.emplace(size, makeNoisyScene(size)).first;
    return found->second;
}

const Bitmap& noise(int size) {
    static std::map<int, Bitmap> frames;
    auto found = frames.find(size);
    if (found == frames.end()) found = frames.emplace(size, makeNoise(size)).first;
    return found->second;
}

// libpng calls this for each piece of output; the pointer it hands back is the vector given to
// png_set_write_fn. png_error does not return, so a failed append ends the encoding at the setjmp
// in compressGray16.
void writeToVector(png_structp png, png_bytep bytes, png_size_t count) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    if (!codec::appendBytes(*out, bytes, count)) png_error(png, "kein Speicher");
}

// Needed although it is empty: given a null flush function, libpng would fall back to its stdio
// one and treat the vector as a FILE.
void flushNothing(png_structp) {}

// Kept apart from encodeWithLibpng so that the jump out of libpng skips no destructors: this
// function owns no such objects, and the vector belongs to the caller. Returns false after a
// libpng error, when out may hold part of a file.
bool compressGray16(png_structp png, png_infop info, std::vector<std::uint8_t>& out,
                    const Bitmap& frame) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, &out, writeToVector, flushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(frame.width()),
                 static_cast<png_uint_32>(frame.height()), 16, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Fixes one filter for all rows; otherwise libpng may choose among several per row, which
    // costs time and changes the size.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_compression_level(png, kLibpngLevel);
    png_write_info(png, info);
    // PNG stores 16-bit samples high byte first. Without the swap a little-endian machine would
    // write 0x1234 (4660) as 0x3412 (13330). It has to be set before the first row.
    if (std::endian::native == std::endian::little) png_set_swap(png);
    for (int y = 0; y < frame.height(); ++y)
        png_write_row(png, frame.row(y));
    png_write_end(png, nullptr);
    return true;
}

std::vector<std::uint8_t> encodeWithLibpng(const Bitmap& frame) {
    codec::PngErrors errors{};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &errors, codec::recordPngError,
                                              codec::ignorePngWarning);
    // If png is null, info stays null too, and the && below then keeps compressGray16 from
    // running.
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<std::uint8_t> out;
    const bool written = info != nullptr && compressGray16(png, info, out, frame);
    // Comes before the check so that success and failure both release the structures. The error
    // text survives this, since errors is a local of this function.
    png_destroy_write_struct(&png, &info);
    if (!written) throw SaveError(std::string("libpng: ") + errors.message);
    return out;
}

// The frame is fetched before the loop, so building it is not timed; allocating and freeing the
// copy is. ClobberMemory makes the compiler treat the copied pixels as read.
void Copy(benchmark::State& state) {
    const Bitmap& frame = noisyScene(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Bitmap copy = frame.clone();
        benchmark::DoNotOptimize(copy);
        benchmark::ClobberMemory();
    }
}

// The encoder is a template argument and the picture a run-time one, so PngNew and PngOld share
// this loop. Freeing the file's vector falls inside the timed part for both.
template <std::vector<std::uint8_t> (*encoder)(const Bitmap&)>
void encode(benchmark::State& state, Frame frame) {
    const Bitmap& image = frame(static_cast<int>(state.range(0)));
    std::size_t size = 0;
    for (auto _ : state) {
        const std::vector<std::uint8_t> file = encoder(image);
        size = file.size();
        benchmark::DoNotOptimize(file.data());
    }
    // Size of the file from the last iteration; each iteration encodes the same image.
    state.counters["bytes"] = static_cast<double>(size);
}

void PngNew(benchmark::State& state, Frame frame) {
    encode<encodePngGray>(state, frame);
}
void PngOld(benchmark::State& state, Frame frame) {
    encode<encodeWithLibpng>(state, frame);
}

// Raw Gray16 data is about 8 MB at 2049 and 128 MiB at 8192.
void sizes(benchmark::internal::Benchmark* b) {
    b->Arg(2049)->Arg(8192)->Unit(benchmark::kMillisecond);
}

BENCHMARK(Copy)->Apply(sizes);
BENCHMARK_CAPTURE(PngNew, NoisyScene16, noisyScene)->Apply(sizes);
BENCHMARK_CAPTURE(PngOld, NoisyScene16, noisyScene)->Apply(sizes);
BENCHMARK_CAPTURE(PngNew, Noise16, noise)->Apply(sizes);
BENCHMARK_CAPTURE(PngOld, Noise16, noise)->Apply(sizes);

}  // namespace
}  // namespace orlenta::bench

// A 24-bit image of 8192 takes 192 MiB, so six warm buffers need 1152 MiB when
// ORLENTA_BENCH_WARM=1.
int main(int argc, char** argv) {
    return orlenta::bench::runBenchmarks(argc, argv, 6);
}

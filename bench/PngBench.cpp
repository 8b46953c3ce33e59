// The PNG writer next to the one it replaced (libpng with zlib at level 7)
// and a plain copy of the same picture, in one run. Each encoder reports the
// size of its file as the counter "bytes"; png_ratios.py prints the time of
// the writer as a multiple of the old one's, and both sizes.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "BenchmarkMain.h"
#include "OldPngWriter.h"
#include "SyntheticImages.h"
#include "codecs/Writers.h"

namespace orlenta::bench {
namespace {

using Picture = const Bitmap& (*)(int size);
using Encoder = std::vector<std::uint8_t> (*)(const Bitmap&);

void Copy(benchmark::State& state) {
    const Bitmap& image = syntheticImage(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Bitmap copy = image.clone();
        benchmark::DoNotOptimize(copy);
        benchmark::ClobberMemory();
    }
}

void encode(benchmark::State& state, Picture picture, Encoder encoder) {
    const Bitmap& image = picture(static_cast<int>(state.range(0)));
    std::size_t size = 0;
    for (auto _ : state) {
        const std::vector<std::uint8_t> file = encoder(image);
        size = file.size();
        benchmark::DoNotOptimize(file.data());
    }
    state.counters["bytes"] = static_cast<double>(size);
}

void PngNew(benchmark::State& state, Picture picture) {
    encode(state, picture, encodePng);
}
// The clipboard's PNG, which another program waits for.
void PngQuick(benchmark::State& state, Picture picture) {
    encode(state, picture, encodeQuickPng);
}
void PngOld(benchmark::State& state, Picture picture) {
    encode(state, picture, encodePngWithLibpng);
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Arg(2049)->Arg(8192)->Unit(benchmark::kMillisecond);
}

BENCHMARK(Copy)->Apply(sizes);
// The scene of orlenta_bench (a gradient with noise and defects) and uniform noise.
BENCHMARK_CAPTURE(PngNew, Scene, syntheticImage)->Apply(sizes);
BENCHMARK_CAPTURE(PngOld, Scene, syntheticImage)->Apply(sizes);
BENCHMARK_CAPTURE(PngNew, Noise, noiseImage)->Apply(sizes);
BENCHMARK_CAPTURE(PngOld, Noise, noiseImage)->Apply(sizes);
BENCHMARK_CAPTURE(PngQuick, Scene, syntheticImage)->Apply(sizes);
BENCHMARK_CAPTURE(PngQuick, Noise, noiseImage)->Apply(sizes);

}  // namespace
}  // namespace orlenta::bench

int main(int argc, char** argv) {
    // The two pictures and four more buffers of their size.
    return orlenta::bench::runBenchmarks(argc, argv, 6);
}

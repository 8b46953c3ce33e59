/*
 * Starts Google Benchmark for a program and turns unrecognised arguments into exit code 1, after
 * preparing malloc on request.
 */
#include "BenchmarkMain.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

namespace orlenta::bench {

int runBenchmarks(int argc, char** argv, std::size_t warmBuffers) {
    if (std::getenv("ORLENTA_BENCH_WARM") != nullptr) {
        // With mmap off and trimming out of reach, the buffer freed at this block's end stays in
        // the heap.
        mallopt(M_MMAP_MAX, 0);
        mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
        std::vector<std::uint8_t> pages(warmBuffers * 8192 * 8192 * 3, 1);
        benchmark::DoNotOptimize(pages.data());
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace orlenta::bench

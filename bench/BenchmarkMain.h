#pragma once

#include <cstddef>

namespace orlenta::bench {

// main() of the Google Benchmark programs. With ORLENTA_BENCH_WARM=1, memory
// that malloc frees stays in the process and warmBuffers buffers of the
// largest 24-bit image are touched once first, so that no benchmark pays for
// the kernel handing out fresh pages: what is left is the work on the
// pixels. (Pixel buffers of a large picture keep their pages anyway: freed
// ones are reused by the next of their size.)
int runBenchmarks(int argc, char** argv, std::size_t warmBuffers);

}  // namespace orlenta::bench

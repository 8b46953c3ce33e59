#pragma once

// Wider vector code is chosen at run time, so that the program still runs on
// every x86-64 processor while newer ones get the faster loops.

namespace orlenta::cpu {

// True when the processor has AVX2 and the environment variable
// ORLENTA_BASELINE_VECTORS is not set; the variable lets the tests run the
// baseline loops on any machine. Decided once per process.
bool hasAvx2() noexcept;

}  // namespace orlenta::cpu

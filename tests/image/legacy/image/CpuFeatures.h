#pragma once

// Wider vector code is chosen at run time, so that the program still runs on
// every x86-64 processor while newer ones get the faster loops.

namespace orlenta::cpu {

// True when the processor has AVX2 and the environment variable
// ORLENTA_BASELINE_VECTORS is not set; the variable lets the tests run the
// baseline loops on any machine. Decided once per process.
bool hasAvx2() noexcept;

// True when hasAvx2() is, the processor also has AVX-512 with byte and word
// instructions, and the environment variable ORLENTA_AVX2_VECTORS is not
// set; that variable lets the tests run the AVX2 loops on such a processor.
bool hasAvx512bw() noexcept;

}  // namespace orlenta::cpu

#pragma once

// How code for AVX2 (and the little for AVX-512) is marked. It is compiled
// beside the baseline code and runs only after cpu::hasAvx2() or
// cpu::hasAvx512bw() said yes, so the program still starts on every x86-64
// processor.

#if defined(__x86_64__) && defined(__GNUC__)
#define ORLENTA_HAVE_AVX2_CODE 1
// A function that baseline code calls after asking cpu::hasAvx2().
#define ORLENTA_AVX2 __attribute__((target("avx2")))
// A small helper of such functions, always inlined into them.
#define ORLENTA_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline
// An AVX2 function with everything it calls inlined: generic templates then
// run with AVX2 helpers, which they could not inline themselves.
#define ORLENTA_AVX2_FLATTEN __attribute__((target("avx2"), flatten))
// A function for AVX-512 with byte and word instructions, called after
// asking cpu::hasAvx512bw().
#define ORLENTA_AVX512BW __attribute__((target("avx2,avx512f,avx512bw")))
#define ORLENTA_AVX512BW_INLINE \
    __attribute__((target("avx2,avx512f,avx512bw"), always_inline)) inline
#include <immintrin.h>
#endif

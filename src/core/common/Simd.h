// Vector instructions of the pixel loops: SSE2, which every x86-64 processor has, and AVX2 where
// the processor has it, chosen when the program runs.
#pragma once

#include <atomic>

// Whether AVX2 may be used where the processor has it (the tests run both ways).
inline std::atomic<bool> &Avx2Allowed() {
  static std::atomic<bool> allowed{true};
  return allowed;
}

#if defined(__SSE2__) && defined(__x86_64__)
#define QUILLCRAFT_SSE2 1
#include <emmintrin.h>
#endif

#if defined(QUILLCRAFT_SSE2) && (defined(__GNUC__) || defined(__clang__))
#define QUILLCRAFT_AVX2 1
#include <immintrin.h>
// A function compiled with AVX2 instructions, and the bit instructions (BMI1, BMI2) every
// processor with AVX2 has; to be called only when HasAvx2().
#define QUILLCRAFT_TARGET_AVX2 __attribute__((target("avx2,bmi,bmi2")))
// A function compiled twice, with AVX2 and for any x86-64; the loader picks the one the processor
// runs.
#define QUILLCRAFT_AVX2_CLONES __attribute__((target_clones("avx2", "default")))
inline bool HasAvx2() {
  static const bool has =
      __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
  return has && Avx2Allowed().load(std::memory_order_relaxed);
}
#else
#define QUILLCRAFT_AVX2_CLONES
#endif

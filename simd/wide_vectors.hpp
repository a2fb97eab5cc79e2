// A loop bound by arithmetic can be compiled a second time for x86-64 CPUs with 512-bit vectors, which the build's
// 256-bit target leaves out, the form to run picked once per process. Both forms do the same operations on every
// lane, so they give the same bits.
#pragma once

#if defined(__x86_64__) && defined(__clang__) && !defined(__SYCL_DEVICE_ONLY__)
#define SIMD_WIDE_VECTORS_BUILT 1
// What every CPU with 512-bit vectors in common use has; min_vector_width lets the vectoriser use the full width.
#define SIMD_WIDE_VECTOR_TARGET __attribute__((target("avx512f,avx512vl,avx512dq,avx512bw"), min_vector_width(512)))
#else
#define SIMD_WIDE_VECTORS_BUILT 0
#define SIMD_WIDE_VECTOR_TARGET
#endif

namespace simd {

// Whether this CPU runs the 512-bit forms; false where they are not built.
inline bool has_wide_vectors() {
#if SIMD_WIDE_VECTORS_BUILT
  static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
                          __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw");
  return has;
#else
  return false;
#endif
}

}  // namespace simd

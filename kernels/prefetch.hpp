// A hint for kernels on the host's CPU: fetch a cache line that the kernel is about to update, so that its
// atomic update later does not stall on it (locked instructions wait for their line with nothing else in flight).
#pragma once

namespace kernels {

template <typename T>
inline void prefetch_for_write(const T* p) {
#if defined(__SYCL_DEVICE_ONLY__)
  (void)p;
#else
  __builtin_prefetch(p, 1);
#endif
}

// Fetches the cache line of p ahead of a read.
template <typename T>
inline void prefetch(const T* p) {
#if defined(__SYCL_DEVICE_ONLY__)
  (void)p;
#else
  __builtin_prefetch(p, 0);
#endif
}

}  // namespace kernels

// Writing arrays far larger than the caches: an ordinary store first reads the line it writes into, so a kernel
// that only writes moves each byte twice. Streaming stores send whole cache lines straight to memory; the partial
// lines at either end of a span, which other spans may share, take ordinary stores.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kernels {

inline constexpr std::size_t cache_line_bytes = 64;

// Copies count elements from a buffer in the caches to their place in a large array, the destination's whole
// lines as streaming stores. Streamed bytes may reach memory after later stores; the runtime fences each thread's
// stores before a launch ends.
template <typename T>
inline void stream_copy(T* __restrict to, const T* __restrict from, std::size_t count) {
  auto* out = reinterpret_cast<unsigned char*>(to);
  const auto* in = reinterpret_cast<const unsigned char*>(from);
  const std::size_t bytes = count * sizeof(T);
  const std::size_t misalignment = reinterpret_cast<std::uintptr_t>(out) % cache_line_bytes;
  const std::size_t head = std::min(bytes, (cache_line_bytes - misalignment) % cache_line_bytes);
  std::memcpy(out, in, head);
  std::size_t done = head;
#if !defined(__SYCL_DEVICE_ONLY__)
  using line_half = float __attribute__((ext_vector_type(8)));
  for (; done + cache_line_bytes <= bytes; done += cache_line_bytes) {
    line_half low, high;
    std::memcpy(&low, in + done, sizeof(low));
    std::memcpy(&high, in + done + sizeof(low), sizeof(high));
    __builtin_nontemporal_store(low, reinterpret_cast<line_half*>(out + done));
    __builtin_nontemporal_store(high, reinterpret_cast<line_half*>(out + done + sizeof(low)));
  }
#endif
  std::memcpy(out + done, in + done, bytes - done);
}

}  // namespace kernels

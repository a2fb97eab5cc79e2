// Large blocks of host memory kept after their release, to serve later allocations of about their size. A fresh
// block costs a page fault per page on its first touch, which on a virtual machine can take longer than the
// kernels that use it and which more threads hardly share out; returning it costs a flush of every core's
// address translations. Runs that allocate the same scratch arrays run after run thus pay both once.
#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

namespace sycl::detail {

class kept_blocks {
 public:
  // Under AddressSanitizer every block goes back at once, so that a use after release is still caught.
#if defined(__SANITIZE_ADDRESS__)
  static constexpr bool keeps = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  static constexpr bool keeps = false;
#else
  static constexpr bool keeps = true;
#endif
#else
  static constexpr bool keeps = true;
#endif
  // Blocks under this size come from the allocator's own free lists, which already reuse them.
  static constexpr std::size_t smallest_kept = std::size_t{1} << 20;
  // The bytes kept at most; past it the blocks released longest ago are freed.
  static constexpr std::size_t kept_limit = std::size_t{1} << 30;

  kept_blocks() = default;
  kept_blocks(const kept_blocks&) = delete;
  kept_blocks& operator=(const kept_blocks&) = delete;
  ~kept_blocks();

  // A kept block of at least bytes, and less than twice as many, at the alignment (a power of two); the
  // smallest such, or null when none is.
  void* take(std::size_t bytes, std::size_t alignment);

  // Keeps block, one of bytes from std::aligned_alloc, or frees it when it is too small or too large to keep.
  void keep(void* block, std::size_t bytes) noexcept;

  // Frees every kept block, for an allocation that found no memory left.
  void release() noexcept;

 private:
  struct block {
    void* memory;
    std::size_t bytes;
  };

  std::mutex mutex_;
  std::vector<block> blocks_;  // oldest release first
  std::size_t kept_bytes_ = 0;
};

}  // namespace sycl::detail

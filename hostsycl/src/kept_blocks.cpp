/*
 * Keeps freed host blocks for reuse, guarded by a mutex and limited to kept_limit bytes in total:
 * keep either stores a block or frees it, take returns a kept block that fits, and release frees
 * all of them.
 */
#include "hostsycl/detail/kept_blocks.hpp"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace sycl::detail {

kept_blocks::~kept_blocks() { release(); }

void kept_blocks::release() noexcept {
  const std::lock_guard lock(mutex_);
  for (const block& b : blocks_) std::free(b.memory);
  blocks_.clear();
  kept_bytes_ = 0;
}

void* kept_blocks::take(std::size_t bytes, std::size_t alignment) {
  if (bytes < smallest_kept) return nullptr;
  const std::lock_guard lock(mutex_);
  auto best = blocks_.end();
  for (auto b = blocks_.begin(); b != blocks_.end(); ++b) {
    // A block fits when it holds at least the request but less than twice it, so a 4096-byte block
    // serves requests of 2049 to 4096 bytes; it must also meet the requested alignment.
    const bool fits =
        b->bytes >= bytes && b->bytes / 2 < bytes && reinterpret_cast<std::uintptr_t>(b->memory) % alignment == 0;
    // Of equal sizes the one released last, whose lines the caches may still hold.
    if (fits && (best == blocks_.end() || b->bytes <= best->bytes)) best = b;
  }
  if (best == blocks_.end()) return nullptr;
  void* const memory = best->memory;
  kept_bytes_ -= best->bytes;
  blocks_.erase(best);
  return memory;
}

void kept_blocks::keep(void* memory, std::size_t bytes) noexcept {
  if (keeps && bytes >= smallest_kept && bytes <= kept_limit) {
    const std::lock_guard lock(mutex_);
    // The oldest blocks are freed first until the new one fits within the limit.
    while (kept_bytes_ + bytes > kept_limit) {
      std::free(blocks_.front().memory);
      kept_bytes_ -= blocks_.front().bytes;
      blocks_.erase(blocks_.begin());
    }
    try {
      blocks_.push_back({memory, bytes});
      kept_bytes_ += bytes;
      return;
    } catch (const std::bad_alloc&) {
      // No room to note it: it goes back instead.
    }
  }
  std::free(memory);
}

}  // namespace sycl::detail

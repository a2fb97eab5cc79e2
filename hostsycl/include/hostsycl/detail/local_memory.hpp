// Work-group local memory. A launch lays its local accessors out in one block; each thread runs its groups one
// after another in an arena of its own. Local accessors find their arena when the kernel is copied for a thread.
#pragma once

#include <cstddef>

namespace sycl::detail {

class local_memory_layout {
 public:
  // Reserves room for one local accessor and returns its offset in the block.
  std::size_t add(std::size_t bytes, std::size_t alignment) {
    const std::size_t offset = (bytes_ + alignment - 1) / alignment * alignment;
    bytes_ = offset + bytes;
    return offset;
  }
  std::size_t bytes() const { return bytes_; }

 private:
  std::size_t bytes_ = 0;
};

// The strictest alignment a local accessor's element may ask for: arenas start on such a boundary.
inline constexpr std::size_t max_local_alignment = 256;

// The calling thread's arena, at least the given size, aligned to max_local_alignment; valid until the next call
// on this thread.
std::byte* local_memory_arena(std::size_t bytes);

// Set while a thread copies a kernel: local accessors copied then point into this arena.
inline thread_local std::byte* local_memory_binding = nullptr;

template <typename Kernel>
Kernel bind_local_memory(const Kernel& kernel, std::byte* arena) {
  local_memory_binding = arena;
  Kernel bound(kernel);
  local_memory_binding = nullptr;
  return bound;
}

}  // namespace sycl::detail

#include "hostsycl/detail/local_memory.hpp"

#include <cstdlib>
#include <memory>
#include <new>

namespace sycl::detail {
namespace {

struct free_deleter {
  void operator()(std::byte* p) const noexcept { std::free(p); }
};

thread_local std::unique_ptr<std::byte, free_deleter> arena;
thread_local std::size_t arena_bytes = 0;

}  // namespace

std::byte* local_memory_arena(std::size_t bytes) {
  if (bytes > arena_bytes) {
    const std::size_t rounded = (bytes + 63) / 64 * 64;
    arena.reset(static_cast<std::byte*>(std::aligned_alloc(64, rounded)));
    arena_bytes = arena ? rounded : 0;
    if (!arena) throw std::bad_alloc();
  }
  return arena.get();
}

}  // namespace sycl::detail

/*
 * Gives each thread one reusable arena for local memory; the arena is replaced with a larger one
 * only when a launch asks for more than it holds, and the old contents are not kept.
 */
#include "hostsycl/detail/local_memory.hpp"

#include <cstdlib>
#include <memory>
#include <new>

#include "hostsycl/detail/device_impl.hpp"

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
    arena.reset(static_cast<std::byte*>(aligned_host_allocation(bytes, max_local_alignment)));
    // After a failure the size is set to zero, so the next call tries again.
    arena_bytes = arena ? bytes : 0;
    if (!arena) throw std::bad_alloc();
  }
  return arena.get();
}

}  // namespace sycl::detail

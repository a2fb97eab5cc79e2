/*
 * Hands out host staging blocks, one pool per SYCL context, kept in a process-wide registry.
 * pinned_pool_for finds the pool whose context matches the queue's or makes and registers one, and
 * release_pinned_pools drops it again. allocate reuses the smallest free pinned block that fits,
 * else makes a new pinned block while the pool holds fewer than max_pinned_blocks, else falls back
 * to ordinary aligned memory. give_back puts pinned blocks on the free list and frees ordinary
 * ones at once. Destroying a pool frees every pinned block it tracks, whether in use or free.
 */
#include "pinned_pools.hpp"

#include <algorithm>

#include "portability.hpp"
#include "runtime_adapter.hpp"

std::vector<std::shared_ptr<HostPinnedMemoryPool>> pinned_pool_registry;

namespace {

constexpr std::size_t ordinary_alignment = 64;

void* ordinary_block(std::size_t bytes) {
  void* block = _aligned_malloc(bytes, ordinary_alignment);
  if (block == nullptr)
    throw sycl::exception(sycl::make_error_code(sycl::errc::memory_allocation),
                          "cannot allocate " + std::to_string(bytes) + " bytes of host memory for staging");
  return block;
}

}  // namespace

HostPinnedMemoryPool::HostPinnedMemoryPool(sycl::queue& queue)
    : queue_(queue),
      use_pinned_(!queue.get_device().is_cpu() &&
                  runtime::has_aspect(queue.get_device(), runtime::usm_host_allocations_aspect)) {}

HostPinnedMemoryPool::~HostPinnedMemoryPool() { release_all(); }

void* HostPinnedMemoryPool::allocate(std::size_t bytes) {
  if (!use_pinned_) return ordinary_block(bytes);
  // Example: free blocks of 40, 300 and 100 bytes and a request for 64 give the 100-byte block.
  // When none fits, the minimum is a block that is too small, hence the size check below.
  const auto best = std::min_element(free_blocks_.begin(), free_blocks_.end(), [bytes](const Block& a, const Block& b) {
    // Blocks too small sort after every block that fits; among fitting blocks the smaller comes first.
    const bool a_fits = a.size >= bytes, b_fits = b.size >= bytes;
    return a_fits != b_fits ? a_fits : a.size < b.size;
  });
  if (best != free_blocks_.end() && best->size >= bytes) {
    const Block block = *best;
    in_use_.push_back(block);
    free_blocks_.erase(best);
    return block.ptr;
  }
  // The cap counts free blocks as well as blocks in use. A null from malloc_host falls through to
  // ordinary memory.
  if (in_use_.size() + free_blocks_.size() < max_pinned_blocks) {
    if (void* pinned = sycl::malloc_host(bytes, queue_.get_context())) {
      in_use_.push_back({pinned, bytes});
      return pinned;
    }
  }
  return ordinary_block(bytes);
}

void HostPinnedMemoryPool::give_back(void* block) {
  const auto found = std::find_if(in_use_.begin(), in_use_.end(), [block](const Block& b) { return b.ptr == block; });
  // A block not listed as in use came from ordinary_block.
  if (found == in_use_.end()) {
    _aligned_free(block);
    return;
  }
  free_blocks_.push_back(*found);
  in_use_.erase(found);
}

void HostPinnedMemoryPool::release_all() noexcept {
  const sycl::context context = queue_.get_context();
  for (const std::vector<Block>* list : {&in_use_, &free_blocks_})
    for (const Block& block : *list)
      if (block.ptr != nullptr) sycl::free(block.ptr, context);
  in_use_.clear();
  free_blocks_.clear();
}

bool same_device_list(const sycl::queue& queue, const std::shared_ptr<HostPinnedMemoryPool>& pool) {
  // Queues that share a context share one pool.
  return queue.get_context() == pool->queue().get_context();
}

std::shared_ptr<HostPinnedMemoryPool> pinned_pool_for(sycl::queue& queue) {
  for (const auto& pool : pinned_pool_registry)
    if (same_device_list(queue, pool)) return pool;
  auto pool = std::make_shared<HostPinnedMemoryPool>(queue);
  pinned_pool_registry.push_back(pool);
  return pool;
}

void release_pinned_pools(const sycl::queue& queue) {
  std::erase_if(pinned_pool_registry, [&queue](const auto& pool) { return same_device_list(queue, pool); });
}

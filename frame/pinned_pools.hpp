// Pinned host memory for staging copies between a device and the host: one pool per SYCL context, found
// through a process-wide registry, released after every run.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include <sycl/sycl.hpp>

class HostPinnedMemoryPool : public std::enable_shared_from_this<HostPinnedMemoryPool> {
 public:
  struct Block {
    void* ptr;
    std::size_t size;  // bytes asked for when the block was first allocated
  };

  // Gives a block back to its pool; keeps the pool alive while a view holds a block.
  struct Deleter {
    std::shared_ptr<HostPinnedMemoryPool> pool;
    template <typename T>
    void operator()(T* block) const {
      pool->give_back(block);
    }
  };

  // Pools hold at most this many pinned blocks; beyond them memory is ordinary.
  static constexpr std::size_t max_pinned_blocks = 10;

  explicit HostPinnedMemoryPool(sycl::queue& queue);
  ~HostPinnedMemoryPool();
  HostPinnedMemoryPool(const HostPinnedMemoryPool&) = delete;
  HostPinnedMemoryPool& operator=(const HostPinnedMemoryPool&) = delete;

  // A block of at least bytes: a free pinned block (the smallest that fits), a new pinned block, or ordinary
  // 64-byte-aligned memory. Throws sycl::exception (memory_allocation) when no memory is left.
  void* allocate(std::size_t bytes);
  void give_back(void* block);
  void release_all() noexcept;

  const sycl::queue& queue() const { return queue_; }
  const std::vector<Block>& in_use() const { return in_use_; }
  const std::vector<Block>& free_blocks() const { return free_blocks_; }
  bool use_pinned() const { return use_pinned_; }

 private:
  sycl::queue queue_;
  std::vector<Block> in_use_;
  std::vector<Block> free_blocks_;
  bool use_pinned_;
};

// The pools in use, at most one per context.
extern std::vector<std::shared_ptr<HostPinnedMemoryPool>> pinned_pool_registry;

// Whether the pool serves the queue's context.
bool same_device_list(const sycl::queue& queue, const std::shared_ptr<HostPinnedMemoryPool>& pool);

// The pool of the queue's context, made and registered when missing.
std::shared_ptr<HostPinnedMemoryPool> pinned_pool_for(sycl::queue& queue);

// Drops the registry's pool of the queue's context; it is destroyed once no view holds a block of it.
void release_pinned_pools(const sycl::queue& queue);

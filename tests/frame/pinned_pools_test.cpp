/*
 * Tests HostPinnedMemoryPool and the pool registry, which holds one pool per context. On a device
 * with host allocations the pool makes pinned host blocks and keeps them in an in-use list and a
 * free list. It serves each request from the smallest fitting free block before making a new one.
 * Past max_pinned_blocks, and on devices without host allocations, it hands out ordinary
 * 64-byte-aligned memory that give_back frees. pinned_pool_for shares one pool per context, and
 * release_pinned_pools drops a context's entry while holders keep the pool alive.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "frame_test_support.hpp"

namespace {

using namespace frame_test;
using hostsycl::testing::live_host_allocations;

class PinnedPoolTest : public frame_fixture {
 protected:
  void SetUp() override {
    frame_fixture::SetUp();
    // Taken after the base fixture's setup, so the counts below compare only against what this
    // test's pools add.
    host_blocks_before = live_host_allocations();
  }

  // A block counts as pinned when the GPU queue's context reports it as host USM; ordinary memory
  // does not.
  bool pinned(const void* block) const {
    return sycl::get_pointer_type(block, gpu_queue.get_context()) == sycl::usm::alloc::host;
  }

  // Projects a block list onto pointers or sizes so tests can compare the list's order.
  static std::vector<void*> pointers(const std::vector<HostPinnedMemoryPool::Block>& blocks) {
    std::vector<void*> out;
    for (const auto& b : blocks) out.push_back(b.ptr);
    return out;
  }
  static std::vector<std::size_t> sizes(const std::vector<HostPinnedMemoryPool::Block>& blocks) {
    std::vector<std::size_t> out;
    for (const auto& b : blocks) out.push_back(b.size);
    return out;
  }

  std::size_t host_blocks_before = 0;
  simulated_device gpu{usable_device("Sim GPU")};  // has host allocations
  sycl::queue gpu_queue{gpu.device()};
};

TEST_F(PinnedPoolTest, WithoutHostAllocationsEveryBlockIsOrdinary) {
  const simulated_device plain_gpu(gpu_without_host_allocations());
  // Both the host device and a GPU lacking host allocations yield pools that never pin.
  for (const sycl::device& device : {host_device(), plain_gpu.device()}) {
    SCOPED_TRACE(device.get_info<sycl::info::device::name>());
    sycl::queue queue(device);
    HostPinnedMemoryPool pool(queue);
    EXPECT_FALSE(pool.use_pinned());
    void* a = pool.allocate(100);
    // A zero-byte request still returns a non-null pointer.
    void* b = pool.allocate(0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % 64, 0u);
    EXPECT_FALSE(pinned(a));
    // Ordinary blocks enter neither list, so giving them back frees them and the live count
    // returns to the baseline.
    EXPECT_TRUE(pool.in_use().empty());
    pool.give_back(a);
    pool.give_back(b);
    EXPECT_TRUE(pool.free_blocks().empty());
    EXPECT_EQ(live_host_allocations(), host_blocks_before);
  }
}

TEST_F(PinnedPoolTest, AnImpossibleRequestThrows) {
  HostPinnedMemoryPool pool(gpu_queue);
  sycl::queue cpu_queue(host_device());
  HostPinnedMemoryPool ordinary(cpu_queue);
  for (HostPinnedMemoryPool* p : {&pool, &ordinary}) {
    SCOPED_TRACE(p->use_pinned() ? "pinned pool" : "ordinary pool");
    bool threw = false;
    try {
      // The block is given straight back, so a request that unexpectedly succeeds leaves nothing
      // allocated.
      p->give_back(p->allocate(SIZE_MAX));
    } catch (const sycl::exception& e) {
      threw = true;
      EXPECT_EQ(e.code(), sycl::make_error_code(sycl::errc::memory_allocation));
    }
    EXPECT_TRUE(threw) << "a block of SIZE_MAX bytes was handed out";
  }
  // Clears the asynchronous error that the pinned pool's failed allocation leaves pending.
  drain_async_errors();  // the failed pinned allocation posts its error
}

TEST_F(PinnedPoolTest, BestFitTakesTheSmallestFreeBlockThatFits) {
  HostPinnedMemoryPool pool(gpu_queue);
  ASSERT_TRUE(pool.use_pinned());
  void* b100 = pool.allocate(100);
  void* b300 = pool.allocate(300);
  void* b200 = pool.allocate(200);
  void* b300_later = pool.allocate(300);
  for (void* b : {b100, b300, b200, b300_later}) EXPECT_TRUE(pinned(b));
  EXPECT_EQ(live_host_allocations(), host_blocks_before + 4);
  for (void* b : {b100, b300, b200, b300_later}) pool.give_back(b);
  // The free list keeps give-back order, and each entry keeps the size it was allocated with.
  EXPECT_EQ(sizes(pool.free_blocks()), (std::vector<std::size_t>{100, 300, 200, 300}));

  // 150 bytes fit the 200 block and both 300 blocks; 200 is the smallest.
  EXPECT_EQ(pool.allocate(150), b200);
  EXPECT_EQ(sizes(pool.in_use()), std::vector<std::size_t>{200}) << "a block keeps the size it was made with";
  // 250 now fits only the two 300 blocks; the tie goes to b300, the earlier one in the free list.
  EXPECT_EQ(pool.allocate(250), b300) << "of equal sizes the earlier block";
  EXPECT_EQ(pool.allocate(300), b300_later);
  EXPECT_EQ(pool.allocate(100), b100) << "an exact fit";
  EXPECT_TRUE(pool.free_blocks().empty());

  // With the free list empty, a new pinned block is made: the fifth live allocation.
  void* fresh = pool.allocate(400);
  EXPECT_TRUE(pinned(fresh));
  // in_use lists blocks in the order they were handed out.
  EXPECT_EQ(pointers(pool.in_use()), (std::vector<void*>{b200, b300, b300_later, b100, fresh}));
  EXPECT_EQ(live_host_allocations(), host_blocks_before + 5);
}

TEST_F(PinnedPoolTest, GiveBackMovesABlockToTheEndOfTheFreeList) {
  HostPinnedMemoryPool pool(gpu_queue);
  void* a = pool.allocate(64);
  void* b = pool.allocate(64);
  void* c = pool.allocate(64);
  pool.give_back(c);
  pool.give_back(a);
  EXPECT_EQ(pointers(pool.in_use()), std::vector<void*>{b});
  EXPECT_EQ(pointers(pool.free_blocks()), (std::vector<void*>{c, a}));
  // c was given back before a, so it comes first in the free list although a was allocated first.
  EXPECT_EQ(pool.allocate(64), c) << "the first of equal blocks in the free list";
}

TEST_F(PinnedPoolTest, BeyondTenPinnedBlocksMemoryIsOrdinary) {
  HostPinnedMemoryPool pool(gpu_queue);
  std::vector<void*> blocks;
  for (std::size_t i = 0; i < HostPinnedMemoryPool::max_pinned_blocks; ++i) blocks.push_back(pool.allocate(64));
  // The pool now holds max_pinned_blocks pinned blocks, and no free one fits 128 bytes, so the
  // next request can neither reuse a block nor pin a new one.
  for (std::size_t i = 0; i < 4; ++i) pool.give_back(blocks[i]);  // 6 in use, 4 free, none of 128 bytes
  EXPECT_EQ(live_host_allocations(), host_blocks_before + 10);

  void* extra = pool.allocate(128);
  ASSERT_NE(extra, nullptr);
  EXPECT_FALSE(pinned(extra));
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(extra) % 64, 0u);
  EXPECT_EQ(pool.in_use().size() + pool.free_blocks().size(), 10u);
  pool.give_back(extra);  // freed at once; the sanitizers would see a leak otherwise
  EXPECT_EQ(pool.in_use().size(), 6u);
  EXPECT_EQ(pool.free_blocks().size(), 4u);
  EXPECT_EQ(live_host_allocations(), host_blocks_before + 10);

  // 32 bytes fit the 64-byte blocks[0], first in the free list, so reuse still works once the
  // limit is reached.
  EXPECT_EQ(pool.allocate(32), blocks[0]) << "a fitting pinned block still serves";
}

TEST_F(PinnedPoolTest, DestroyingAPoolFreesEveryPinnedBlock) {
  {
    HostPinnedMemoryPool pool(gpu_queue);
    pool.allocate(10);
    pool.give_back(pool.allocate(20));
    pool.allocate(30);
    // The 10 and 30 byte blocks are in use and the 20 byte block is free; the pool's destruction
    // must free all three.
    EXPECT_EQ(live_host_allocations(), host_blocks_before + 3);
  }
  EXPECT_EQ(live_host_allocations(), host_blocks_before);
}

TEST_F(PinnedPoolTest, RegistryHoldsOnePoolPerContext) {
  const simulated_device second_cuda(usable_device("Sim GPU 2", cuda));
  const simulated_device level_zero_gpu(usable_device("Sim L0", level_zero));
  sycl::queue same_context(second_cuda.device());
  sycl::queue other_context(level_zero_gpu.device());
  // The second CUDA device shares gpu_queue's context; the Level Zero device gets its own.
  ASSERT_TRUE(same_context.get_context() == gpu_queue.get_context());
  ASSERT_FALSE(other_context.get_context() == gpu_queue.get_context());

  const std::shared_ptr<HostPinnedMemoryPool> pool = pinned_pool_for(gpu_queue);
  EXPECT_EQ(pinned_pool_for(gpu_queue), pool);
  EXPECT_EQ(pinned_pool_for(same_context), pool);
  const std::shared_ptr<HostPinnedMemoryPool> other = pinned_pool_for(other_context);
  EXPECT_NE(other, pool);
  EXPECT_EQ(pinned_pool_registry.size(), 2u);

  // A released pool lives on while someone holds it, and a new one takes its place in the registry.
  void* held = pool->allocate(64);
  release_pinned_pools(same_context);
  EXPECT_EQ(pinned_pool_registry, std::vector<std::shared_ptr<HostPinnedMemoryPool>>{other});
  // held stays pinned because the local shared_ptr keeps the released pool alive.
  EXPECT_TRUE(pinned(held));
  // The lookup registers a fresh pool for the context, which the release below removes again.
  EXPECT_NE(pinned_pool_for(gpu_queue), pool);

  release_pinned_pools(gpu_queue);
  release_pinned_pools(other_context);
  EXPECT_TRUE(pinned_pool_registry.empty());
}

}  // namespace

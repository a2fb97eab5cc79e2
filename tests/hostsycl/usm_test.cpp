/*
 * Tests unified shared memory on two fixture queues, one on the host device and one on a simulated
 * device. Each test allocates with malloc_device, malloc_host or malloc_shared, moves data with
 * queue commands, and reads the simulated device's counters before and after. A failed allocation
 * returns null and posts an asynchronous error to the runtime. That error stays pending until some
 * queue's throw_asynchronous delivers it to that queue's handler. Most tests end by requiring
 * bytes_in_use to be zero again, so every allocation they make must be freed.
 */
#include <sycl/sycl.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

#include "hostsycl_test_support.hpp"

namespace {

using namespace hostsycl_test;

// The template argument is the simulated device's capacity in bytes: four 16 KiB blocks fill it,
// and a 128 KiB request exceeds it.
class UsmTest : public host_and_gpu_test<64 * 1024> {};

TEST_F(UsmTest, AllocationsReportTheirKindAndAlignment) {
  for (sycl::queue* q : {&host_q, &gpu_q}) {
    SCOPED_TRACE(q == &gpu_q ? "simulated device" : "host device");
    double* d = sycl::malloc_device<double>(10, *q);
    sycl::float4* h = sycl::malloc_host<sycl::float4>(3, *q);
    std::int64_t* s = sycl::malloc_shared<std::int64_t>(5, *q);
    ASSERT_NE(d, nullptr);
    ASSERT_NE(h, nullptr);
    ASSERT_NE(s, nullptr);
    const sycl::context ctx = q->get_context();
    EXPECT_EQ(sycl::get_pointer_type(d, ctx), sycl::usm::alloc::device);
    // d + 9 is the last of the ten doubles, so the lookup must match any address within an
    // allocation's range, not only its start.
    EXPECT_EQ(sycl::get_pointer_type(d + 9, ctx), sycl::usm::alloc::device) << "an address inside an allocation";
    EXPECT_EQ(sycl::get_pointer_type(h, ctx), sycl::usm::alloc::host);
    EXPECT_EQ(sycl::get_pointer_type(s + 4, ctx), sycl::usm::alloc::shared);
    int local = 0;
    // A stack address belongs to no allocation of the context, so it must come back as unknown
    // rather than being guessed from the queue.
    EXPECT_EQ(sycl::get_pointer_type(&local, ctx), sycl::usm::alloc::unknown);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(d) % alignof(double), 0u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(h) % alignof(sycl::float4), 0u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(s) % alignof(std::int64_t), 0u);
    sycl::free(d, *q);
    sycl::free(h, ctx);
    sycl::free(s, *q);
    // Only the address is looked up after the free; the memory itself is never read.
    EXPECT_EQ(sycl::get_pointer_type(d, ctx), sycl::usm::alloc::unknown) << "freed memory is no longer known";
  }
  // Both queues allocate in the loop, but only the simulated device's counters are checked, so
  // this proves the gpu_q iteration freed all its device and shared memory.
  EXPECT_EQ(gpu.counters().bytes_in_use, 0u);
}

// Round trip through device memory with every command that moves or sets data; on a simulated device only
// copies between host and device memory cross over and are counted.
TEST_F(UsmTest, CommandsMoveAndSetData) {
  constexpr std::size_t n = 1000;
  for (sycl::queue* q : {&host_q, &gpu_q}) {
    SCOPED_TRACE(q == &gpu_q ? "simulated device" : "host device");
    // The snapshot lets the copy counts below be differences, unaffected by earlier iterations or
    // tests.
    const auto before = gpu.counters();
    std::vector<int> source(n), back(n, -1);
    std::iota(source.begin(), source.end(), 0);
    int* d = sycl::malloc_device<int>(n, *q);
    int* d2 = sycl::malloc_device<int>(n, *q);
    int* h = sycl::malloc_host<int>(n, *q);
    ASSERT_TRUE(d && d2 && h);

    q->memcpy(d, source.data(), n * sizeof(int));                                // host -> device
    q->fill(d + 100, 7, 50);                                                     // elements 100..149
    q->memset(d + 200, 0xFF, 10 * sizeof(int));                                  // elements 200..209 = -1
    q->copy(d, d2, n);                                                           // device -> device
    q->submit([&](sycl::handler& cgh) { cgh.memcpy(h, d2, n * sizeof(int)); });  // device -> pinned host
    q->memcpy(back.data() + 500, d2 + 500, 100 * sizeof(int));                   // from inside an allocation
    // This runs after the copy into h, so h[10..14] still hold 10..14 while d2[10..14] now hold
    // 900..904.
    q->memcpy(d2 + 10, source.data() + 900, 5 * sizeof(int));                    // into the middle of one

    for (std::size_t i = 0; i < n; ++i) {
      // For example, i = 120 expects 7 from the fill, i = 205 expects -1 from the memset, and i =
      // 900 expects 900 from the first copy.
      const int expected = i >= 100 && i < 150 ? 7 : i >= 200 && i < 210 ? -1 : static_cast<int>(i);
      ASSERT_EQ(h[i], expected) << "element " << i;
      // back was filled at 500..599 only; its other elements keep -1 and are not checked.
      if (i >= 500 && i < 600) ASSERT_EQ(back[i], expected);
    }
    int middle[5];
    q->memcpy(middle, d2 + 10, sizeof(middle));
    EXPECT_EQ(middle[0], 900);
    EXPECT_EQ(middle[4], 904);

    const auto after = gpu.counters();
    const bool simulated = q == &gpu_q;
    // On the simulated device, copies to the device are the first memcpy and the one into the
    // middle of d2, giving 2. Copies to the host are the handler memcpy into h, the copy into back
    // and the copy into middle, giving 3. The device-to-device copy, fill and memset cross
    // nothing.
    EXPECT_EQ(after.copies_to_device - before.copies_to_device, simulated ? 2u : 0u);
    EXPECT_EQ(after.copies_to_host - before.copies_to_host, simulated ? 3u : 0u);
    sycl::free(d, *q);
    sycl::free(d2, *q);
    sycl::free(h, *q);
  }
  EXPECT_EQ(gpu.counters().bytes_in_use, 0u);
}

// Copies large enough to be shared out among the threads, between separate ranges and within one, either way.
TEST_F(UsmTest, LargeCopiesMoveEveryByte) {
  // The first 2n ints are numbered and the last n stay -1. Case "apart" writes [0, n) over [2n,
  // 3n). The overlapping cases shift by 1'000'003 elements in either direction.
  constexpr std::size_t n = 3'000'007, shift = 1'000'003;  // 12 MB of ints, not a whole number of pieces
  struct copy_case {
    const char* name;
    std::size_t from, to;
  };
  const copy_case cases[] = {
      {"apart", 0, 2 * n}, {"overlapping forwards", 0, shift}, {"overlapping backwards", shift, 0}};
  for (const copy_case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> memory(3 * n, -1);
    std::iota(memory.begin(), memory.begin() + 2 * n, 0);
    std::vector<int> expected = memory;
    // The source is copied out before expected is written, so expected holds the result of reading
    // every source element before any is overwritten, even when the ranges overlap.
    const std::vector<int> moved(memory.begin() + c.from, memory.begin() + c.from + n);
    std::copy(moved.begin(), moved.end(), expected.begin() + c.to);
    // The command is asynchronous, so the result is compared only after waiting on its event.
    host_q.memcpy(memory.data() + c.to, memory.data() + c.from, n * sizeof(int)).wait();
    EXPECT_EQ(memory, expected);
  }
}

// Fresh simulated device memory must have every bit set. As a float that pattern is a NaN, so both
// the NaN test and the exact bits are checked.
TEST_F(UsmTest, FreshDeviceMemoryReadsAsPoison) {
  float* d = sycl::malloc_device<float>(8, gpu_q);
  ASSERT_NE(d, nullptr);
  float back[8] = {};
  gpu_q.memcpy(back, d, sizeof(back));
  for (float v : back) {
    EXPECT_TRUE(std::isnan(v));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(v), 0xFFFFFFFFu);
  }
  sycl::free(d, gpu_q);
}

TEST_F(UsmTest, AllocationBeyondCapacityPostsOneError) {
  const auto before = gpu.counters();
  // 128 KiB is twice the device's capacity, so the request fails before anything is counted as
  // allocated or in use.
  EXPECT_EQ(sycl::malloc_device(128 * 1024, gpu_q), nullptr);
  EXPECT_EQ(gpu.counters().allocations, before.allocations);
  EXPECT_EQ(gpu.counters().bytes_in_use, 0u);
  // The error is pending in the runtime rather than in any one queue, which is why another queue
  // can deliver it below.
  ASSERT_EQ(hostsycl::testing::pending_async_errors(), 1u);
  EXPECT_EQ(log.calls, 0) << "the error waits until someone asks";

  // Any queue's next throw_asynchronous delivers it.
  error_log other;
  sycl::queue other_q(host_device(), other.handler());
  other_q.throw_asynchronous();
  ASSERT_EQ(other.errors.size(), 1u);
  EXPECT_EQ(errc_of(other.errors[0]), sycl::errc::memory_allocation);
  EXPECT_EQ(hostsycl::testing::pending_async_errors(), 0u);

  // This time the same queue that failed delivers the error, and it reaches the fixture's own log.
  EXPECT_EQ(sycl::malloc_shared(128 * 1024, gpu_q), nullptr);
  gpu_q.throw_asynchronous();
  ASSERT_EQ(log.errors.size(), 1u);
  EXPECT_EQ(errc_of(log.errors[0]), sycl::errc::memory_allocation);
}

TEST_F(UsmTest, FreeingReturnsCapacity) {
  std::vector<void*> blocks;
  for (int i = 0; i < 4; ++i) {
    blocks.push_back(sycl::malloc_device(16 * 1024, gpu_q));
    ASSERT_NE(blocks.back(), nullptr) << "block " << i;
  }
  // GE rather than EQ, since the device may round blocks up; four blocks reach the 64 KiB capacity
  // either way.
  EXPECT_GE(gpu.counters().bytes_in_use, 64u * 1024);
  // Even one byte fails once the blocks fill the device, and that failure posts the error counted
  // just below.
  EXPECT_EQ(sycl::malloc_device(1, gpu_q), nullptr) << "the device is full";
  gpu_q.throw_asynchronous();
  EXPECT_EQ(log.errors.size(), 1u);
  // Host memory does not count against the device.
  void* pinned = sycl::malloc_host(1024 * 1024, gpu_q);
  EXPECT_NE(pinned, nullptr);
  sycl::free(pinned, gpu_q);

  // Freeing a block in the middle must leave room for a block of the same size.
  sycl::free(blocks[2], gpu_q);
  blocks[2] = sycl::malloc_device(16 * 1024, gpu_q);
  EXPECT_NE(blocks[2], nullptr) << "freed room can be allocated again";
  for (void* b : blocks) sycl::free(b, gpu_q);
  const auto after = gpu.counters();
  EXPECT_EQ(after.bytes_in_use, 0u);
  // Counters span the whole test, so equal totals show that every device allocation, including the
  // refilled block, was freed once.
  EXPECT_EQ(after.frees, after.allocations);
  EXPECT_EQ(hostsycl::testing::pending_async_errors(), 0u);
}

TEST_F(UsmTest, LiveHostAllocationsFollowMallocHostAndFree) {
  // Taken as a base because other allocations may already be live when the test starts.
  const std::size_t base = hostsycl::testing::live_host_allocations();
  void* a = sycl::malloc_host(10, host_q);
  int* b = sycl::malloc_host<int>(10, gpu_q);
  // Allocating through a context counts the same as allocating through a queue.
  void* c = sycl::malloc_host(4096, host_q.get_context());
  EXPECT_EQ(hostsycl::testing::live_host_allocations(), base + 3);
  void* d = sycl::malloc_device(64, host_q);
  void* s = sycl::malloc_shared(64, gpu_q);
  EXPECT_EQ(hostsycl::testing::live_host_allocations(), base + 3) << "only host allocations count";
  sycl::free(b, gpu_q);
  EXPECT_EQ(hostsycl::testing::live_host_allocations(), base + 2);
  for (void* p : {a, c, d, s}) sycl::free(p, host_q);
  EXPECT_EQ(hostsycl::testing::live_host_allocations(), base);
}

TEST_F(UsmTest, FreeingWhatIsNotAnAllocationIsHarmless) {
  int* d = sycl::malloc_device<int>(16, gpu_q);
  ASSERT_NE(d, nullptr);
  // Taken after d is allocated, so d's bytes are already in before.bytes_in_use.
  const auto before = gpu.counters();
  const std::size_t hosts = hostsycl::testing::live_host_allocations();
  int* foreign = static_cast<int*>(std::malloc(64));
  int on_stack = 0;

  sycl::free(nullptr, gpu_q);
  sycl::free(foreign, gpu_q);
  sycl::free(&on_stack, gpu_q);
  sycl::free(d + 1, gpu_q);  // inside an allocation, not its start

  // None of the four frees above may count a free or release bytes.
  EXPECT_EQ(gpu.counters().frees, before.frees);
  EXPECT_EQ(gpu.counters().bytes_in_use, before.bytes_in_use);
  EXPECT_EQ(hostsycl::testing::live_host_allocations(), hosts);
  EXPECT_EQ(sycl::get_pointer_type(d, gpu_q.get_context()), sycl::usm::alloc::device) << "the allocation survived";
  foreign[0] = 1;  // still ours to use and free
  std::free(foreign);

  sycl::free(d, gpu_q);
  sycl::free(d, gpu_q);  // a second free of the same pointer finds nothing
  // Only the first free of d is counted.
  EXPECT_EQ(gpu.counters().frees, before.frees + 1);
  EXPECT_EQ(gpu.counters().bytes_in_use, 0u);
  EXPECT_EQ(hostsycl::testing::pending_async_errors(), 0u);
}

// Zero-size allocations may or may not return null; neither case may post an error, and freeing
// whatever comes back must work.
TEST_F(UsmTest, ZeroByteAllocationsPostNoError) {
  for (sycl::queue* q : {&host_q, &gpu_q}) {
    void* d = sycl::malloc_device(0, *q);
    void* h = sycl::malloc_host(0, *q);
    void* s = sycl::malloc_shared(0, *q);
    EXPECT_EQ(hostsycl::testing::pending_async_errors(), 0u);
    sycl::free(d, *q);
    sycl::free(h, *q);
    sycl::free(s, *q);
    // A zero-byte copy with null pointers must do nothing and post no error.
    q->memcpy(nullptr, nullptr, 0);
  }
  EXPECT_EQ(gpu.counters().bytes_in_use, 0u);
}

// Types that ask for more than a cache line of alignment get it, from every kind of allocation.
TEST_F(UsmTest, OverAlignedTypesAreAligned) {
  // Three of these take 384 bytes and need 128-byte alignment, more than a 64-byte cache line.
  struct alignas(128) padded {
    float value[4];
  };
  for (sycl::queue* q : {&host_q, &gpu_q}) {
    for (const sycl::usm::alloc kind : {sycl::usm::alloc::device, sycl::usm::alloc::host, sycl::usm::alloc::shared}) {
      const char* kind_name = kind == sycl::usm::alloc::device ? "malloc_device"
                              : kind == sycl::usm::alloc::host ? "malloc_host"
                                                               : "malloc_shared";
      SCOPED_TRACE(std::string(kind_name) + (q == &gpu_q ? " on a simulated device" : " on the host device"));
      int missing = 0, misaligned = 0;
      // Several tries, so that an allocator that aligns less only by luck is caught.
      for (int i = 0; i < 8; ++i) {
        padded* p = kind == sycl::usm::alloc::device ? sycl::malloc_device<padded>(3, *q)
                    : kind == sycl::usm::alloc::host ? sycl::malloc_host<padded>(3, *q)
                                                     : sycl::malloc_shared<padded>(3, *q);
        missing += p == nullptr;
        // Null results are counted as missing only, so a failed allocation is not also reported as
        // misaligned.
        misaligned += p != nullptr && reinterpret_cast<std::uintptr_t>(p) % alignof(padded) != 0;
        // p may be null here, which free accepts, as shown in
        // FreeingWhatIsNotAnAllocationIsHarmless.
        sycl::free(p, *q);
      }
      EXPECT_EQ(missing, 0);
      EXPECT_EQ(misaligned, 0);
      EXPECT_EQ(hostsycl::testing::pending_async_errors(), 0u);
      drain_async_errors();
    }
  }
}

}  // namespace

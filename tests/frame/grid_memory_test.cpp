/*
 * Tests the grid memory helpers. make_buffer wraps a caller's grid or record list in a SYCL
 * buffer, usm_ptr holds a caller's array as memory on a queue's device, and usm_host_accessor
 * gives a host view of such an array. Each test builds these on the fixture's CPU queue or
 * simulated GPU queue and runs a small kernel through write_on_device or update_on_device. It then
 * drops the handles in a chosen order and checks the caller's memory and the simulated device's
 * counters of allocations, frees, copies and bytes in use. GPU views draw blocks from pinned
 * pools, so those tests end with release_pinned_pools on their queue.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "frame/grid_buffers.hpp"
#include "frame/usm_host_accessor.hpp"
#include "frame/usm_ptr.hpp"
#include "frame_test_support.hpp"
#include "tests/support/device_contents.hpp"

namespace {

using namespace frame_test;
using hostsycl::testing::live_host_allocations;
using hostsycl::testing::pending_async_errors;
using floats = std::vector<float>;
using strings = std::vector<std::string>;

// A record of a one-dimensional array: one float and one integer, as modules keep per-particle data.
struct sample {
  float height;
  std::int32_t material;
  // The defaulted equality lets EXPECT_EQ compare whole vectors of records, and compare a record
  // with the value-initialized sample{} that a null buffer holds.
  friend bool operator==(const sample&, const sample&) = default;
};

// Gives 1, 11, 21, ... for linear index 0, 1, 2, ..., never the 0 or -1 that the tests start from,
// so an unwritten cell shows up. A 2x3 grid written with it reads {1, 11, 21, 31, 41, 51}.
float height_at(std::size_t i) { return 10.0f * static_cast<float>(i) + 1.0f; }
// For example, index 2 gives {1.0, 9}. The material is always at least 7, so it differs from both
// sample{} and the {-1, -1} fill.
sample sample_at(std::size_t i) { return {0.5f * static_cast<float>(i), static_cast<std::int32_t>(i) + 7}; }

// Builds the expected contents by calling value on 0 to count-1, the same linear indices that
// write_on_device passes. T is named explicitly because it cannot be deduced from the callable.
template <typename T, typename Value>
std::vector<T> values(std::size_t count, Value value) {
  std::vector<T> out;
  for (std::size_t i = 0; i < count; ++i) out.push_back(value(i));
  return out;
}

// Writes value(linear index) into every cell of the buffer on the queue's device.
template <typename T, int Dims, typename Value>
void write_on_device(sycl::queue& queue, sycl::buffer<T, Dims>& buffer, Value value) {
  // The accessor is write-only, so the buffer's earlier contents are never read. The kernel
  // captures value by copy because the callable must travel into the kernel.
  queue.submit([&](sycl::handler& cgh) {
    sycl::accessor cells(buffer, cgh, sycl::write_only);
    // For a 2-D range the linear id is row-major: in a (2, 3) grid, item (1, 0) has id 3.
    cgh.parallel_for(buffer.get_range(), [=](sycl::item<Dims> item) { cells[item] = value(item.get_linear_id()); });
  });
}

// Replaces every element by update(element, index) on the array's device.
template <typename T, int Dim, typename Update>
void update_on_device(const usm_ptr<T, Dim>& array, Update update) {
  // Captures the raw data pointer and update by value, because the kernel cannot hold the usm_ptr
  // handle. It walks count() elements whatever Dim is, so a 2-D array is updated in flat row-major
  // order.
  array->queue.parallel_for(sycl::range<1>(array->count()), [data = array->data, update](sycl::item<1> i) {
    data[i] = update(data[i], i.get_linear_id());
  });
}

class GridMemoryTest : public frame_fixture {
 protected:
  simulated_device gpu{usable_device("Sim GPU")};  // has host allocations
  // Both queues carry queue_async_handler. The error tests rely on it to turn a posted
  // asynchronous error into a host_a::error message and to set async_error_flag.
  sycl::queue gpu_queue{gpu.device(), queue_async_handler{}};
  sycl::queue cpu_queue{host_device(), queue_async_handler{}};
};

// ---- make_buffer ----

TEST_F(GridMemoryTest, NullGridIsOneZeroCellThatWritesNothingBack) {
  // A null pointer must make a single zero cell whatever range is asked for, even with write back
  // on. The counters checked after the loop, once every buffer is gone, show no copy and no memory
  // left on the GPU.
  for (sycl::queue* queue : {&cpu_queue, &gpu_queue}) {
    SCOPED_TRACE(queue->get_device().get_info<sycl::info::device::name>());
    sycl::buffer<float, 2> grid = make_buffer(nullptr, sycl::range<2>(3, 4), *queue, true);
    sycl::buffer<sample, 1> records = make_buffer<sample>(nullptr, 5, *queue, true);
    EXPECT_TRUE(grid.get_range() == sycl::range<2>(1, 1));
    EXPECT_TRUE(records.get_range() == sycl::range<1>(1));
    {
      sycl::host_accessor cell(grid, sycl::read_only);
      sycl::host_accessor record(records, sycl::read_only);
      EXPECT_EQ(cell.data()[0], 0.0f);
      EXPECT_EQ(record.data()[0], sample{});
    }
    // These kernels must still run on the one-cell buffers without writing anywhere the caller
    // could see.
    write_on_device(*queue, grid, height_at);
    write_on_device(*queue, records, sample_at);
  }
  EXPECT_EQ(gpu.counters().copies_to_host, 0u);
  EXPECT_EQ(gpu.counters().bytes_in_use, 0u);
}

// On the CPU the buffer is expected to use the caller's vector directly, so results show before
// the buffer dies, whether or not write back was asked for.
TEST_F(GridMemoryTest, OnTheCpuKernelsWorkInTheCallersGrid) {
  for (const bool write_back : {true, false}) {
    SCOPED_TRACE(write_back ? "write back" : "no write back");
    floats heights(6, -1.0f);
    std::vector<sample> records(3, sample{-1.0f, -1});
    sycl::buffer<float, 2> grid = make_buffer(heights.data(), sycl::range<2>(2, 3), cpu_queue, write_back);
    sycl::buffer<sample, 1> list = make_buffer(records.data(), records.size(), cpu_queue, write_back);
    write_on_device(cpu_queue, grid, height_at);
    write_on_device(cpu_queue, list, sample_at);
    EXPECT_EQ(heights, values<float>(6, height_at)) << "while the buffer lives";
    EXPECT_EQ(records, values<sample>(3, sample_at));
  }
}

TEST_F(GridMemoryTest, OnAGpuOnlyTheLastCopyWritesBackAndOnlyWhenAsked) {
  // Runs a kernel on a buffer over caller, then drops the buffer and a copy of it in turn.
  const auto check = [&](auto& caller, auto make, auto value, bool write_back) {
    // Keeps the starting contents, so the test can see that nothing arrived while a copy of the
    // buffer lived.
    const auto original = caller;
    const std::size_t copies_before = gpu.counters().copies_to_host;
    // The optional lets the test choose the exact moment each buffer handle is destroyed.
    std::optional first(make(caller.data(), write_back));
    write_on_device(gpu_queue, *first, value);
    // A copy of a SYCL buffer shares its storage. Resetting first must therefore leave caller
    // untouched until last goes too.
    std::optional last(*first);
    first.reset();
    EXPECT_EQ(caller, original) << "a copy of the buffer still lives";
    last.reset();
    // With write back, a 2x3 heights grid must end as {1, 11, 21, 31, 41, 51}. Without it, the
    // grid must still hold the -1 fill.
    EXPECT_EQ(caller, write_back ? values<typename std::decay_t<decltype(caller)>::value_type>(caller.size(), value)
                                 : original);
    // Exactly one copy to the host per buffer, and only when write back was asked for.
    EXPECT_EQ(gpu.counters().copies_to_host - copies_before, write_back ? 1u : 0u);
  };
  for (const bool write_back : {true, false}) {
    SCOPED_TRACE(write_back ? "write back" : "no write back");
    floats heights(6, -1.0f);
    check(
        heights, [&](float* p, bool w) { return make_buffer(p, sycl::range<2>(2, 3), gpu_queue, w); }, height_at,
        write_back);
    std::vector<sample> records(3, sample{-1.0f, -1});
    check(
        records, [&](sample* p, bool w) { return make_buffer(p, 3, gpu_queue, w); }, sample_at, write_back);
  }
  EXPECT_EQ(gpu.counters().bytes_in_use, 0u);
}

// ---- usm_ptr ----

TEST_F(GridMemoryTest, NullCallerArrayIsAbsentWhateverTheFlags) {
  // Covers all eight combinations of queue, write_back and zero_copy.
  for (sycl::queue* queue : {&cpu_queue, &gpu_queue})
    for (const bool write_back : {false, true})
      for (const bool zero_copy : {false, true}) {
        SCOPED_TRACE(queue->get_device().get_info<sycl::info::device::name>() + (write_back ? ", write back" : "") +
                     (zero_copy ? ", zero copy" : ""));
        const usm_ptr<float, 2> absent(sycl::range<2>(3, 4), *queue, nullptr, write_back, zero_copy);
        EXPECT_EQ(absent->data, nullptr);
        EXPECT_EQ(absent->host, nullptr);
        EXPECT_TRUE(absent->range == sycl::range<2>(3, 4));
      }
  // With no caller array, none of the flags may cause an allocation, a free or a copy on the
  // simulated GPU.
  const auto counters = gpu.counters();
  EXPECT_EQ(counters.allocations, 0u);
  EXPECT_EQ(counters.frees, 0u);
  EXPECT_EQ(counters.copies_to_device + counters.copies_to_host, 0u);
}

// A count of 0 or a zero in either dimension must give null data that the state still owns. This
// holds even when given a caller array with write back, and the caller's values must come through
// unchanged.
TEST_F(GridMemoryTest, EmptyArraysAreNullAndHarmless) {
  floats caller = {1, 2, 3};
  for (sycl::queue* queue : {&cpu_queue, &gpu_queue}) {
    SCOPED_TRACE(queue->get_device().get_info<sycl::info::device::name>());
    const usm_ptr<float, 1> none(0, *queue);
    const usm_ptr<float, 2> no_rows(sycl::range<2>(0, 7), *queue);
    const usm_ptr<float, 2> no_columns(sycl::range<2>(5, 0), *queue);
    const usm_ptr<float, 2> empty_copy(sycl::range<2>(0, 3), *queue, caller.data(), true, false);
    for (const auto* state : {&*no_rows, &*no_columns, &*empty_copy}) {
      EXPECT_EQ(state->data, nullptr);
      EXPECT_TRUE(state->owns_data);
    }
    EXPECT_EQ(none->data, nullptr);
    EXPECT_TRUE(none->owns_data);
  }
  EXPECT_EQ(caller, (floats{1, 2, 3}));
  EXPECT_EQ(gpu.counters().allocations, 0u);
  EXPECT_EQ(gpu.counters().frees, 0u);
  // An empty array must leave no error suppression switched on and log no error.
  EXPECT_FALSE(suppress_next_async_errors);
  EXPECT_TRUE(host_a::error.empty());
}

// On the CPU, zero copy is expected to alias the caller's vector: the data pointer is the caller's
// and is not owned. Doubling shows at once and stays after the handle goes.
TEST_F(GridMemoryTest, ZeroCopyOnTheCpuWorksInTheCallersArray) {
  floats heights = {1, 2, 3, 4};
  {
    const usm_ptr<float, 1> array(heights.size(), cpu_queue, heights.data(), true, true);
    EXPECT_EQ(array->data, heights.data());
    EXPECT_FALSE(array->owns_data);
    update_on_device(array, [](float v, std::size_t) { return 2 * v; });
    EXPECT_EQ(heights, (floats{2, 4, 6, 8})) << "while the array lives";
  }
  EXPECT_EQ(heights, (floats{2, 4, 6, 8}));
}

// The last case asks for zero copy on the GPU, yet it expects a separate device copy, as the
// EXPECT_NE below checks for every case.
TEST_F(GridMemoryTest, CopiedArrayReachesTheCallerWhenTheLastHandleGoesIfAsked) {
  struct {
    const char* what;
    sycl::queue* queue;
    bool zero_copy;
    bool write_back;
  } const cases[] = {
      {"CPU, copied, written back", &cpu_queue, false, true},
      {"CPU, copied, not written back", &cpu_queue, false, false},
      {"GPU, written back", &gpu_queue, false, true},
      {"GPU, not written back", &gpu_queue, false, false},
      {"GPU, zero copy asked for, written back", &gpu_queue, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    floats heights = {1, 2, 3, 4, 5, 6};
    const floats original = heights;
    std::optional<usm_ptr<float, 2>> first;
    first.emplace(sycl::range<2>(2, 3), *c.queue, heights.data(), c.write_back, c.zero_copy);
    EXPECT_NE((*first)->data, heights.data());
    // Reads the copy: data that never arrived would read as poison.
    update_on_device(*first, [](float v, std::size_t i) { return 10 * v + static_cast<float>(i); });
    // Copying the optional copies the usm_ptr handle, which shares its state. Only the last handle
    // to go may write back.
    std::optional<usm_ptr<float, 2>> last = first;
    first.reset();
    EXPECT_EQ(heights, original) << "a handle still lives";
    last.reset();
    EXPECT_EQ(heights, c.write_back ? floats({10, 21, 32, 43, 54, 65}) : original);
  }
  // Every device allocation made across the cases must be freed, and no bytes may stay in use.
  EXPECT_EQ(gpu.counters().bytes_in_use, 0u);
  EXPECT_EQ(gpu.counters().allocations, gpu.counters().frees);
}

// The write-back target is read from the state's host field when the state goes. Clearing it on
// dropped means no copy, and setting it on fresh, which was made with no caller array, makes fresh
// copy to receiver.
TEST_F(GridMemoryTest, WriteBackGoesWhereverTheStateSaysWhenItGoes) {
  floats kept = {1, 1, 1, 1};
  floats receiver = {0, 0, 0, 0};
  {
    const usm_ptr<float, 1> dropped(kept.size(), gpu_queue, kept.data(), true, false);
    update_on_device(dropped, [](float, std::size_t) { return 9.0f; });
    dropped->host = nullptr;
    const usm_ptr<float, 1> fresh(receiver.size(), gpu_queue);
    update_on_device(fresh, [](float, std::size_t i) { return static_cast<float>(i) + 0.5f; });
    fresh->host = receiver.data();
  }
  // Neither 9 reached kept, and receiver holds index + 0.5. The single host copy counted is the
  // one for fresh.
  EXPECT_EQ(kept, (floats{1, 1, 1, 1}));
  EXPECT_EQ(receiver, (floats{0.5f, 1.5f, 2.5f, 3.5f}));
  EXPECT_EQ(gpu.counters().copies_to_host, 1u);
  EXPECT_EQ(gpu.counters().bytes_in_use, 0u);
}

TEST_F(GridMemoryTest, ExhaustedDeviceMemoryThrowsAndDropsOnlyItsOwnError) {
  // 64 << 10 is 65536 bytes. Both arrays below are 32768 floats, that is 131072 bytes, so neither
  // fits.
  const simulated_device small_gpu(with_memory(usable_device("Small GPU", opencl), 64 << 10));
  sycl::queue queue(small_gpu.device(), queue_async_handler{});
  floats heights(32 << 10, 1.0f);  // 128 KiB
  const std::function<void()> constructions[] = {
      [&] { const usm_ptr<float, 1> copy(heights.size(), queue, heights.data(), true, false); },
      [&] { const usm_ptr<float, 2> fresh(sycl::range<2>(256, 128), queue); },
  };
  for (const auto& construct : constructions) {
    host_a::clear();
    async_error_flag = false;
    // An unrelated error is posted before each construction. It must still reach the handler
    // exactly once, while the allocation failure itself arrives only as the thrown exception.
    post_async_error(sycl_error("earlier kernel failed"));
    try {
      construct();
      ADD_FAILURE() << "an array larger than the device was made";
    } catch (const sycl::exception& e) {
      EXPECT_EQ(e.code(), sycl::make_error_code(sycl::errc::memory_allocation));
      EXPECT_STREQ(e.what(), "Failed to allocate memory on device");
    }
    EXPECT_EQ(host_a::error, strings{"Caught asynchronous SYCL exception: earlier kernel failed"});
    EXPECT_TRUE(async_error_flag);
    EXPECT_FALSE(suppress_next_async_errors);
    EXPECT_EQ(pending_async_errors(), 0u);
  }
  // A failed construction must not touch the caller's data and must count no allocation on the
  // small device.
  EXPECT_EQ(heights, floats(32 << 10, 1.0f));
  EXPECT_EQ(small_gpu.counters().allocations, 0u);
}

TEST_F(GridMemoryTest, SixteenByteElementsKeepTheirLayout) {
  using float3 = sycl::vec<float, 3>;
  // A three-float sycl::vec takes 16 bytes, not 12. Copies must therefore keep a 16-byte stride.
  static_assert(sizeof(float3) == 16);
  std::vector<float3> normals;
  for (int i = 0; i < 5; ++i) normals.emplace_back(1.0f * i, 10.0f * i, 100.0f * i);
  {
    const usm_ptr<float3, 1> array(normals.size(), gpu_queue, normals.data(), true, false);
    // Swaps x and z. normals[2], for example, starts as (2, 20, 200) and must come back as (200,
    // 20, 2) in the same slot.
    update_on_device(array, [](float3 v, std::size_t) { return float3(v.z(), v.y(), v.x()); });
  }
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(normals[i].x(), 100.0f * i) << i;
    EXPECT_EQ(normals[i].y(), 10.0f * i) << i;
    EXPECT_EQ(normals[i].z(), 1.0f * i) << i;
  }
}

// ---- usm_host_accessor ----

TEST_F(GridMemoryTest, OnTheCpuTheViewIsTheArrayItself) {
  // On the CPU, in every access mode and with or without zero copy, the view must be the array's
  // own data with no pinned block. No pool is registered, as the final check shows.
  floats heights = {1, 2, 3};
  for (const bool zero_copy : {true, false}) {
    usm_ptr<float, 1> array(heights.size(), cpu_queue, heights.data(), false, zero_copy);
    for (const sycl::access_mode mode :
         {sycl::access_mode::read, sycl::access_mode::write, sycl::access_mode::read_write}) {
      const usm_host_accessor<float> view(array, mode);
      EXPECT_EQ(view.data, array->data);
      EXPECT_FALSE(view.pinned);
    }
  }
  EXPECT_TRUE(pinned_pool_registry.empty());
}

TEST_F(GridMemoryTest, ReadViewHoldsTheContentsAndDiscardsWrites) {
  floats heights = {1, 2, 3, 4};
  usm_ptr<float, 1> array(heights.size(), gpu_queue, heights.data(), false, false);
  {
    // A read view on the GPU points into a pinned block filled from the device. The 99 written
    // into it must not reach the array.
    const usm_host_accessor<float> view(array, sycl::access_mode::read);
    EXPECT_EQ(view.data, view.pinned.get());
    EXPECT_EQ(floats(view.data, view.data + 4), heights);
    view.data[0] = 99;
  }
  EXPECT_EQ(contents_of(array), heights);
  ASSERT_EQ(pinned_pool_registry.size(), 1u);
  EXPECT_TRUE(pinned_pool_registry[0]->in_use().empty());
  EXPECT_EQ(pinned_pool_registry[0]->free_blocks().size(), 1u) << "the block goes back to the pool";
  // Later tests expect the registry to hold only their own pool, so each test that used a GPU view
  // releases its queue's pools.
  release_pinned_pools(gpu_queue);
}

TEST_F(GridMemoryTest, WriteViewStartsFromTheBlockAndCopiesAllOfItBack) {
  floats first_heights = {1, 2, 3, 4};
  floats second_heights = {10, 20, 30, 40};
  usm_ptr<float, 1> first(4, gpu_queue, first_heights.data(), false, false);
  usm_ptr<float, 1> second(4, gpu_queue, second_heights.data(), false, false);
  const float* block = nullptr;
  {
    // Only the block's address is kept, to check that the next view of the same size reuses that
    // block.
    const usm_host_accessor<float> view(first, sycl::access_mode::read);
    block = view.data;
  }
  {
    // A write view does not fill the block from the device, so it still holds first's values.
    // Copying the whole block back when the view goes makes second {7, 2, 3, 4}, not {7, 20, 30,
    // 40}.
    const usm_host_accessor<float> view(second, sycl::access_mode::write);
    ASSERT_EQ(view.data, block) << "views of the same size in turn share one block";
    EXPECT_EQ(floats(view.data, view.data + 4), first_heights) << "the block still holds the first view";
    view.data[0] = 7;
  }
  EXPECT_EQ(contents_of(second), (floats{7, 2, 3, 4}));
  release_pinned_pools(gpu_queue);
}

TEST_F(GridMemoryTest, ReadWriteViewCopiesBothWays) {
  floats heights = {1, 2, 3, 4};
  usm_ptr<float, 1> array(heights.size(), gpu_queue, heights.data(), false, false);
  {
    // A read-write view is filled from the device and copied back, so only element 2 changes.
    const usm_host_accessor<float> view(array, sycl::access_mode::read_write);
    EXPECT_EQ(floats(view.data, view.data + 4), heights);
    view.data[2] = -3;
  }
  EXPECT_EQ(contents_of(array), (floats{1, 2, -3, 4}));
  release_pinned_pools(gpu_queue);
}

// A device without host allocations must still give a usable view, without adding any host
// allocation. Its pool is registered but keeps no free block once the view goes.
TEST_F(GridMemoryTest, WithoutHostAllocationsTheViewUsesOrdinaryMemory) {
  const simulated_device plain_gpu(gpu_without_host_allocations());
  sycl::queue queue(plain_gpu.device(), queue_async_handler{});
  const std::size_t host_blocks_before = live_host_allocations();
  floats heights = {1, 2, 3};
  usm_ptr<float, 1> array(heights.size(), queue, heights.data(), false, false);
  {
    const usm_host_accessor<float> view(array, sycl::access_mode::read_write);
    ASSERT_NE(view.data, nullptr);
    EXPECT_EQ(floats(view.data, view.data + 3), heights);
    EXPECT_EQ(live_host_allocations(), host_blocks_before);
    view.data[1] = 5;
  }
  EXPECT_EQ(contents_of(array), (floats{1, 5, 3}));
  ASSERT_EQ(pinned_pool_registry.size(), 1u);
  EXPECT_TRUE(pinned_pool_registry[0]->in_use().empty());
  EXPECT_TRUE(pinned_pool_registry[0]->free_blocks().empty());
  release_pinned_pools(queue);
}

// An error posted while a view lives must be delivered through the queue's handler by the time the
// view goes, on both the CPU and the GPU, leaving nothing pending.
TEST_F(GridMemoryTest, ErrorPendingWhenAViewGoesReachesTheQueuesHandler) {
  floats heights = {1, 2};
  for (sycl::queue* queue : {&cpu_queue, &gpu_queue}) {
    SCOPED_TRACE(queue->get_device().get_info<sycl::info::device::name>());
    host_a::clear();
    async_error_flag = false;
    usm_ptr<float, 1> array(heights.size(), *queue, heights.data(), false, false);
    {
      const usm_host_accessor<float> view(array, sycl::access_mode::read);
      post_async_error(sycl_error("copy engine fault"));
    }
    EXPECT_EQ(pending_async_errors(), 0u);
    EXPECT_EQ(host_a::error, strings{"Caught asynchronous SYCL exception: copy engine fault"});
    EXPECT_TRUE(async_error_flag);
  }
  release_pinned_pools(gpu_queue);
}

}  // namespace

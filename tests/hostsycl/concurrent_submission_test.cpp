#include <sycl/sycl.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "hostsycl_test_support.hpp"

namespace {

using namespace hostsycl_test;

// A host program may use one in-order queue from two threads at once: one submitting a chain of kernels, the
// other filling buffers on the host and submitting its own. Every check here holds however the threads interleave.
class ConcurrentSubmissionTest : public runtime_test {
 protected:
  static constexpr int rounds = 8;

  error_log log;
  simulated_device gpu{device_config{}};
  sycl::queue host_q{host_device(), log.handler(), sycl::property::queue::in_order{}};
  sycl::queue gpu_q{gpu.device(), log.handler(), sycl::property::queue::in_order{}};
};

constexpr std::size_t rows = 64, columns = 64, cells = rows * columns;
constexpr std::size_t group_size = 64;

using cell_buffer = sycl::buffer<std::uint32_t, 1>;

// The cell that cell i trades places with: its mirror within its work-group.
std::size_t mirror(std::size_t i) { return i / group_size * group_size + group_size - 1 - i % group_size; }

std::uint32_t initial_height(std::size_t i, int round) { return static_cast<std::uint32_t>(scramble(i) >> 32) + round; }
std::uint32_t host_written(std::size_t i, int round) { return static_cast<std::uint32_t>(scramble(i + cells) + round); }
std::uint32_t doubled(std::uint32_t x) { return 2 * x + 1; }
constexpr std::uint32_t final_mask = 0x5a5a5a5a;

// Both threads run this kernel, so they also learn its cost at the same time: to[i] = from[mirror(i)], through
// local memory and a barrier.
void mirror_in_groups(sycl::queue& q, cell_buffer& from, cell_buffer& to) {
  q.submit([&](sycl::handler& cgh) {
    sycl::accessor in(from, cgh, sycl::read_only);
    sycl::accessor out(to, cgh, sycl::write_only, sycl::no_init);
    sycl::local_accessor<std::uint32_t, 1> slots(sycl::range<1>(group_size), cgh);
    cgh.parallel_for(sycl::nd_range<1>(sycl::range<1>(cells), sycl::range<1>(group_size)), [=](sycl::nd_item<1> it) {
      const std::size_t lid = it.get_local_id(0);
      slots[lid] = in[it.get_global_id(0)];
      it.barrier();
      out[it.get_global_id(0)] = slots[group_size - 1 - lid];
    });
  });
}

// The chain over the caller's memory: heights become doubled, mirrored and masked, each kernel reading the last.
void kernel_chain(sycl::queue q, std::vector<std::uint32_t>& heights) {
  cell_buffer caller(heights.data(), sycl::range<1>(cells), {sycl::property::buffer::use_host_ptr{}});
  cell_buffer twice{sycl::range<1>(cells)}, mirrored{sycl::range<1>(cells)};
  q.submit([&](sycl::handler& cgh) {
    sycl::accessor in(caller, cgh, sycl::read_only);
    sycl::accessor out(twice, cgh, sycl::write_only, sycl::no_init);
    cgh.parallel_for(sycl::range<2>(rows, columns),
                     [=](sycl::item<2> it) { out[it.get_linear_id()] = doubled(in[it.get_linear_id()]); });
  });
  mirror_in_groups(q, twice, mirrored);
  q.submit([&](sycl::handler& cgh) {
    sycl::accessor in(mirrored, cgh, sycl::read_only);
    sycl::accessor out(caller, cgh, sycl::write_only);
    cgh.parallel_for(sycl::range<1>(cells), [=](sycl::id<1> i) { out[i] = in[i] ^ final_mask; });
  });
}

// Fills a buffer on the host, mirrors it, and brings the result back through device USM memory.
std::vector<std::uint32_t> host_filled_mirror(sycl::queue q, int round) {
  cell_buffer filled{sycl::range<1>(cells)}, mirrored{sycl::range<1>(cells)};
  {
    sycl::host_accessor cells_on_host(filled, sycl::write_only, sycl::no_init);
    for (std::size_t i = 0; i < cells; ++i) cells_on_host[i] = host_written(i, round);
  }
  mirror_in_groups(q, filled, mirrored);
  std::uint32_t* device_copy = sycl::malloc_device<std::uint32_t>(cells, q);
  if (device_copy == nullptr) throw std::bad_alloc();
  q.submit([&](sycl::handler& cgh) {
    sycl::accessor in(mirrored, cgh, sycl::read_only);
    cgh.parallel_for(sycl::range<1>(cells), [=](sycl::id<1> i) { device_copy[i] = in[i]; });
  });
  std::vector<std::uint32_t> result(cells);
  q.memcpy(result.data(), device_copy, cells * sizeof(std::uint32_t)).wait();
  sycl::free(device_copy, q);
  return result;
}

// One round of the two tasks on a queue, at once or one after the other; checks both results.
void run_round(sycl::queue& q, int round, std::launch how) {
  std::vector<std::uint32_t> heights(cells);
  for (std::size_t i = 0; i < cells; ++i) heights[i] = initial_height(i, round);
  auto chain = std::async(how, kernel_chain, q, std::ref(heights));
  auto filled = std::async(how, host_filled_mirror, q, round);
  chain.get();
  const std::vector<std::uint32_t> mirrored = filled.get();
  for (std::size_t i = 0; i < cells; ++i) {
    ASSERT_EQ(heights[i], doubled(initial_height(mirror(i), round)) ^ final_mask) << "cell " << i;
    ASSERT_EQ(mirrored[i], host_written(mirror(i), round)) << "cell " << i;
  }
}

TEST_F(ConcurrentSubmissionTest, TwoThreadsShareAnInOrderQueue) {
  for (sycl::queue* q : {&host_q, &gpu_q}) {
    SCOPED_TRACE(q->get_device().get_info<sycl::info::device::name>());
    for (int round = 0; round < rounds; ++round) run_round(*q, round, std::launch::async);
  }
  EXPECT_EQ(log.calls, 0);
}

// Device memory, its crossings and the launches are counted as when the two tasks run one after the other.
TEST_F(ConcurrentSubmissionTest, SimulatedDeviceCountsEveryAllocationCopyAndLaunch) {
  const hostsycl::testing::device_counters before = gpu.counters();
  run_round(gpu_q, 0, std::launch::deferred);
  const hostsycl::testing::device_counters one_round = gpu.counters();
  for (int round = 1; round <= rounds; ++round) run_round(gpu_q, round, std::launch::async);
  const hostsycl::testing::device_counters after = gpu.counters();
  EXPECT_EQ(after.allocations - one_round.allocations, rounds * (one_round.allocations - before.allocations));
  EXPECT_EQ(after.frees, after.allocations);
  EXPECT_EQ(after.bytes_in_use, 0u);
  EXPECT_EQ(after.copies_to_device - one_round.copies_to_device,
            rounds * (one_round.copies_to_device - before.copies_to_device));
  EXPECT_EQ(after.copies_to_host - one_round.copies_to_host,
            rounds * (one_round.copies_to_host - before.copies_to_host));
  EXPECT_EQ(after.kernel_launches - one_round.kernel_launches,
            rounds * (one_round.kernel_launches - before.kernel_launches));
}

// Two threads each wait on the queue after kernels that throw: every error reaches the handler once, each
// thread's in the order it posted them, and deliveries never overlap, so the handler needs no lock.
TEST_F(ConcurrentSubmissionTest, TwoThreadsWaitingGetEveryErrorOnceInOrder) {
  for (sycl::queue* q : {&host_q, &gpu_q}) {
    SCOPED_TRACE(q->get_device().get_info<sycl::info::device::name>());
    error_log waited;
    std::atomic<bool> delivering{false};
    std::atomic<int> overlaps{0};
    sycl::queue shared(
        q->get_device(),
        [&](sycl::exception_list errors) {
          if (delivering.exchange(true)) ++overlaps;
          std::this_thread::yield();  // gives an overlapping delivery its chance to show
          waited.handler()(std::move(errors));
          delivering = false;
        },
        sycl::property::queue::in_order{});
    const auto text = [](int thread, int k) { return std::to_string(thread) + ":" + std::to_string(k); };
    const auto throw_and_wait = [&](sycl::queue queue, int thread) {
      for (int k = 0; k < rounds; ++k) {
        queue.parallel_for(sycl::range<1>(small_launch), [=](sycl::id<1> i) {
          if (i[0] == 7) throw std::runtime_error(text(thread, k));
        });
        queue.wait_and_throw();
      }
    };
    auto first = std::async(std::launch::async, throw_and_wait, shared, 0);
    auto second = std::async(std::launch::async, throw_and_wait, shared, 1);
    first.get();
    second.get();
    EXPECT_EQ(overlaps.load(), 0);
    std::vector<std::string> by_thread[2];
    for (const std::exception_ptr& error : waited.errors) {
      const std::string message = message_of(error);
      by_thread[message.starts_with("1:")].push_back(message);
    }
    for (int thread = 0; thread < 2; ++thread) {
      std::vector<std::string> posted;
      for (int k = 0; k < rounds; ++k) posted.push_back(text(thread, k));
      EXPECT_EQ(by_thread[thread], posted);
    }
  }
}

// An injected failure strikes the launch it names, whichever thread submits it: one increment goes missing.
TEST_F(ConcurrentSubmissionTest, InjectedFailureStrikesOneLaunchOfEitherThread) {
  constexpr int launches = 4 * rounds;
  auto counts = shared_array<int>(gpu_q, 2, 0);
  gpu.fail_launch(launches, sycl_error("injected"));
  const auto count = [&](int thread) {
    int* mine = counts.get() + thread;
    for (int k = 0; k < launches; ++k) gpu_q.single_task([=] { ++*mine; });
  };
  auto first = std::async(std::launch::async, count, 0);
  auto second = std::async(std::launch::async, count, 1);
  first.get();
  second.get();
  EXPECT_EQ(counts[0] + counts[1], 2 * launches - 1);
  gpu_q.wait_and_throw();
  ASSERT_EQ(log.errors.size(), 1u);
  EXPECT_EQ(message_of(log.errors[0]), "injected");
}

}  // namespace

/*
 * Tests atomic_ref operations in kernels on the host device: integer and floating fetch_add, float
 * fetch_max and fetch_min, compare-exchange loops, bitwise fetch operations, and work-group
 * counters in local memory. Each test lets every item update shared memory and then compares the
 * result with a serial computation of the same quantity. The tests run once with small_launch
 * items and once with large_launch items, and each test checks an order-independent result such as
 * a sum, an extreme or a set of tickets.
 */
#include <sycl/sycl.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

#include "hostsycl_test_support.hpp"

namespace {

using namespace hostsycl_test;

// Relaxed atomic with work-group scope in local address space, for use on local_accessor elements
// inside an nd-range kernel.
template <typename T>
using local_atomic = sycl::atomic_ref<T, sycl::memory_order::relaxed, sycl::memory_scope::work_group,
                                      sycl::access::address_space::local_space>;

// Values of both signs and many magnitudes, so that max and min depend on every item.
float sample(std::size_t i) {
  const std::uint64_t bits = scramble(i);
  // bits % 2000001 lies in [0, 2000000], so after subtracting the result is in [-1000000,
  // 1000000], and dividing by 64 gives floats of about ±15625 with fractional parts.
  return static_cast<float>(static_cast<std::int64_t>(bits % 2000001) - 1000000) / 64.0f;
}

// Each case runs serially on the calling thread (small) and under contention from all threads (large).
class AtomicsTest : public runtime_test, public ::testing::WithParamInterface<std::size_t> {
 protected:
  error_log log;
  // q is declared after log, so it is built after the log its handler came from and destroyed
  // before that log.
  sycl::queue q{host_device(), log.handler()};
};

TEST_P(AtomicsTest, IntegerFetchAddIsExactAndHandsOutEveryTicketOnce) {
  const std::size_t n = GetParam();
  auto counter = shared_array<std::uint32_t>(q, 1);
  auto total = shared_array<std::uint64_t>(q, 1);
  auto ticket_seen = shared_array<std::uint32_t>(q, n);
  std::uint32_t* c = counter.get();
  std::uint64_t* t = total.get();
  std::uint32_t* seen = ticket_seen.get();
  // Weights above 2^32 in total make a lost carry or a 32-bit truncation show.
  q.parallel_for(sycl::range<1>(n), [=](sycl::id<1> idx) {
    const std::size_t i = idx[0];
    // Each fetch_add returns the previous value, so with no lost updates the items receive the
    // tickets 0 to n-1 once each.
    const std::uint32_t ticket = global_atomic<std::uint32_t>(*c).fetch_add(1u);
    global_atomic<std::uint32_t>(seen[ticket % n]).fetch_add(1u);
    global_atomic<std::uint64_t>(*t).fetch_add(std::uint64_t{i} << 20);
  });
  EXPECT_EQ(*c, n);
  // Item i adds i << 20, so the total is n(n-1)/2 shifted by 20; for n = 4 that is 6 << 20.
  EXPECT_EQ(*t, (std::uint64_t{n} * (n - 1) / 2) << 20);
  // Every slot must be hit exactly once: if any ticket repeated, some slot would hold 2 and
  // another 0.
  EXPECT_EQ(std::count(seen, seen + n, 1u), static_cast<std::ptrdiff_t>(n)) << "a ticket was handed out twice";
}

TEST_P(AtomicsTest, FloatingFetchAddOfExactlyRepresentableValues) {
  const std::size_t n = GetParam();
  auto f = shared_array<float>(q, 1, 0.0f);
  auto d = shared_array<double>(q, 1, 0.0);
  float* fp = f.get();
  double* dp = d.get();
  // Every partial sum stays below 2^24 (float) and is a multiple of the step, so any order gives the same total.
  q.parallel_for(sycl::range<1>(n), [=](sycl::id<1> idx) {
    const std::size_t i = idx[0];
    global_atomic<float>(*fp).fetch_add(0.5f);
    // Item i adds -1, 0 or +1 in turn; the host loop below sums the same sequence serially.
    global_atomic<double>(*dp).fetch_add(static_cast<double>(i % 3) - 1.0);
  });
  EXPECT_EQ(*fp, 0.5f * static_cast<float>(n));
  double expected = 0;
  for (std::size_t i = 0; i < n; ++i) expected += static_cast<double>(i % 3) - 1.0;
  EXPECT_EQ(*dp, expected);
}

TEST_P(AtomicsTest, FloatFetchMaxAndMinAgreeWithDirectSearch) {
  const std::size_t n = GetParam();
  auto extremes = shared_array<float>(q, 2);
  float* e = extremes.get();
  e[0] = -std::numeric_limits<float>::infinity();
  e[1] = std::numeric_limits<float>::infinity();
  auto before_max = shared_array<float>(q, n);
  float* before = before_max.get();
  q.parallel_for(sycl::range<1>(n), [=](sycl::id<1> i) {
    // The two extremes start at -inf and +inf, so the first item always replaces them.
    before[i] = global_atomic<float>(e[0]).fetch_max(sample(i));
    global_atomic<float>(e[1]).fetch_min(sample(i));
  });
  std::vector<float> values(n);
  for (std::size_t i = 0; i < n; ++i) values[i] = sample(i);
  EXPECT_EQ(e[0], *std::max_element(values.begin(), values.end()));
  EXPECT_EQ(e[1], *std::min_element(values.begin(), values.end()));
  // fetch_max returns the value it replaced, which can never exceed the final maximum.
  EXPECT_LE(*std::max_element(before, before + n), e[0]);
}

TEST_P(AtomicsTest, CompareExchangeLoopsNeverLoseAnUpdate) {
  const std::size_t n = GetParam();
  // The running maximum starts as the bit pattern of -1e30f, which is below every sample, so the
  // first comparison always tries to store.
  auto max_bits = shared_array<std::uint32_t>(q, 1, std::bit_cast<std::uint32_t>(-1e30f));
  auto counter = shared_array<std::uint64_t>(q, 1, 0);
  std::uint32_t* mb = max_bits.get();
  std::uint64_t* cp = counter.get();
  q.parallel_for(sycl::range<1>(n), [=](sycl::id<1> i) {
    // Maximum of floats through their bits, as kernels do where floating-point atomics are missing.
    const float v = sample(i);
    global_atomic<std::uint32_t> bits(*mb);
    std::uint32_t expected = bits.load();
    // compare_exchange_strong loads the current value into expected on failure, so the loop
    // compares again and stops once the stored value is at least v.
    while (std::bit_cast<float>(expected) < v &&
           !bits.compare_exchange_strong(expected, std::bit_cast<std::uint32_t>(v))) {
    }
    // An increment by compare-exchange: each failure must refresh `expected`, or counts get lost.
    global_atomic<std::uint64_t> count(*cp);
    std::uint64_t seen = count.load();
    // compare_exchange_weak may fail even when the value matches; the loop simply retries with the
    // refreshed seen.
    while (!count.compare_exchange_weak(seen, seen + 1)) {
    }
  });
  float best = -1e30f;
  for (std::size_t i = 0; i < n; ++i) best = std::max(best, sample(i));
  EXPECT_EQ(std::bit_cast<float>(*mb), best);
  EXPECT_EQ(*cp, n);
}

TEST_P(AtomicsTest, BitwiseOperationsCombineEveryItem) {
  const std::size_t n = GetParam();
  auto words = shared_array<std::uint64_t>(q, 3);
  std::uint64_t* w = words.get();
  w[0] = 0;      // or
  w[1] = ~0ull;  // and
  w[2] = 0;      // xor
  q.parallel_for(sycl::range<1>(n), [=](sycl::id<1> idx) {
    const std::size_t i = idx[0];
    // Item i sets bit i % 64, so all 64 bits end up set only when n is at least 64.
    global_atomic<std::uint64_t>(w[0]).fetch_or(std::uint64_t{1} << (i % 64));
    // Item i clears bit i % 61, so bits 0 to 60 are cleared and bits 61 to 63 survive, which gives
    // ~0 << 61.
    global_atomic<std::uint64_t>(w[1]).fetch_and(~(std::uint64_t{1} << (i % 61)));
    // Xor is order-independent, so the final word equals the serial xor of all scrambled values.
    global_atomic<std::uint64_t>(w[2]).fetch_xor(scramble(i));
  });
  std::uint64_t x = 0;
  for (std::size_t i = 0; i < n; ++i) x ^= scramble(i);
  EXPECT_EQ(w[0], ~0ull);
  EXPECT_EQ(w[1], ~0ull << 61);
  EXPECT_EQ(w[2], x);
}

TEST_P(AtomicsTest, WorkGroupCountersInLocalMemory) {
  // The size is rounded down to a multiple of the group size of 64.
  const std::size_t n = GetParam() / 64 * 64;
  constexpr std::size_t group = 64;
  const std::size_t groups = n / group;
  auto results = shared_array<std::uint32_t>(q, 2 * groups, 0xDEADu);
  auto tickets = shared_array<std::uint32_t>(q, n, 0xDEADu);
  std::uint32_t* out = results.get();
  std::uint32_t* tk = tickets.get();
  q.submit([&](sycl::handler& cgh) {
    sycl::local_accessor<std::uint32_t, 1> counters(sycl::range<1>(2), cgh);
    cgh.parallel_for(sycl::nd_range<1>(sycl::range<1>(n), sycl::range<1>(group)), [=](sycl::nd_item<1> it) {
      const std::size_t lid = it.get_local_id(0);
      // Item 0 resets the counters before the first barrier, so no item increments them before
      // they are zeroed.
      if (lid == 0) {
        counters[0] = 0;
        counters[1] = 0;
      }
      it.barrier();
      tk[it.get_global_id(0)] = local_atomic<std::uint32_t>(counters[0]).fetch_add(1u);
      local_atomic<std::uint32_t>(counters[1]).fetch_add(static_cast<std::uint32_t>(lid));
      // The second barrier makes every increment in the group visible before item 0 copies the
      // totals.
      it.barrier();
      if (lid == 0) {
        out[2 * it.get_group(0)] = counters[0];
        out[2 * it.get_group(0) + 1] = counters[1];
      }
    });
  });
  for (std::size_t g = 0; g < groups; ++g) {
    ASSERT_EQ(out[2 * g], group) << "group " << g;
    // The local ids of one group sum to 0 + 1 + ... + 63 = 2016.
    ASSERT_EQ(out[2 * g + 1], group * (group - 1) / 2) << "group " << g;
    // Within each group, the tickets must be a permutation of 0 to 63.
    std::vector<std::uint32_t> mine(tk + g * group, tk + (g + 1) * group);
    std::sort(mine.begin(), mine.end());
    for (std::size_t k = 0; k < group; ++k) ASSERT_EQ(mine[k], k) << "group " << g << " tickets";
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, AtomicsTest, ::testing::Values(small_launch, large_launch),
                         [](const auto& info) { return info.param == large_launch ? "Parallel" : "Serial"; });

}  // namespace

#include <sycl/sycl.hpp>
#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "hostsycl_test_support.hpp"

namespace {

using namespace hostsycl_test;

class KernelsTest : public runtime_test {
 protected:
  error_log log;
  sycl::queue q{host_device(), log.handler()};
};

// Row-major position written out per dimension, independent of the runtime's own helpers.
std::size_t row_major(const sycl::id<1>& i, const sycl::range<1>&) { return i[0]; }
std::size_t row_major(const sycl::id<2>& i, const sycl::range<2>& r) { return i[0] * r[1] + i[1]; }
std::size_t row_major(const sycl::id<3>& i, const sycl::range<3>& r) { return (i[0] * r[1] + i[1]) * r[2] + i[2]; }

// Counts the visits of every index and checks what each item reports about itself.
template <int Dims>
void expect_each_index_visited_once(sycl::queue& q, const sycl::range<Dims>& extent) {
  const std::size_t n = extent.size();
  auto visits = shared_array<std::uint32_t>(q, n, 0);
  auto wrong = shared_array<std::uint32_t>(q, 1, 0);
  std::uint32_t* v = visits.get();
  std::uint32_t* bad = wrong.get();
  q.parallel_for(extent, [=](sycl::item<Dims> it) {
    bool ok = it.get_range() == extent && it.get_linear_id() == row_major(it.get_id(), extent);
    for (int d = 0; d < Dims; ++d) ok = ok && it.get_id(d) < extent[d] && it[d] == it.get_id(d);
    if (!ok) global_atomic<std::uint32_t>(*bad).fetch_add(1u);
    global_atomic<std::uint32_t>(v[std::min(row_major(it.get_id(), extent), n - 1)]).fetch_add(1u);
  });
  EXPECT_EQ(*bad, 0u) << "items with inconsistent ids";
  const auto once = std::count(v, v + n, 1u);
  EXPECT_EQ(once, static_cast<std::ptrdiff_t>(n)) << "indices not visited exactly once";
}

TEST_F(KernelsTest, RangeKernelsVisitEveryIndexExactlyOnce) {
  under_every_work_item_order([&] {
    // Around the serial limit, odd sizes, and rows longer than the unit of work a thread takes.
    for (const std::size_t n : {1, 17, 255, 256, 257, 16383, 16384, 16385, 100003}) {
      SCOPED_TRACE("1-D " + std::to_string(n));
      expect_each_index_visited_once(q, sycl::range<1>(n));
    }
    const sycl::range<2> planes[] = {{1000, 17}, {1, 16384}, {16384, 1}, {3, 40000}, {129, 127}};
    for (const sycl::range<2>& r : planes) {
      SCOPED_TRACE("2-D " + std::to_string(r[0]) + "x" + std::to_string(r[1]));
      expect_each_index_visited_once(q, r);
    }
    const sycl::range<3> volumes[] = {{3, 5, 7}, {1, 1, 1}, {2, 3, 20000}, {64, 16, 16}, {5, 1, 4000}};
    for (const sycl::range<3>& r : volumes) {
      SCOPED_TRACE("3-D " + std::to_string(r[0]) + "x" + std::to_string(r[1]) + "x" + std::to_string(r[2]));
      expect_each_index_visited_once(q, r);
    }
  });
}

// Within a host's parallel region a launch runs on the region's thread alone.
TEST_F(KernelsTest, LaunchesFromInsideAParallelRegionVisitEveryIndexOnce) {
#pragma omp parallel num_threads(2)
#pragma omp master
  {
    expect_each_index_visited_once(q, sycl::range<1>(100003));
    expect_each_index_visited_once(q, sycl::range<2>(129, 127));
  }
}

TEST_F(KernelsTest, EmptyRangesRunNothing) {
  auto calls = shared_array<std::uint32_t>(q, 1, 0);
  std::uint32_t* c = calls.get();
  auto count = [=] { return [=](auto) { global_atomic<std::uint32_t>(*c).fetch_add(1u); }; };
  q.parallel_for(sycl::range<1>(0), count());
  q.parallel_for(sycl::range<2>(0, 5), count());
  q.parallel_for(sycl::range<2>(5, 0), count());
  q.parallel_for(sycl::range<3>(4, 0, 3), count());
  q.parallel_for(sycl::nd_range<1>(sycl::range<1>(0), sycl::range<1>(8)), count());
  q.parallel_for(sycl::nd_range<2>({0, 16}, {4, 4}), count());
  q.fill(c, 7u, 0);
  EXPECT_EQ(*c, 0u);
}

// The index spaces of nd-range kernels: global = group * local + local id, in every dimension.
template <int Dims>
void expect_consistent_nd_items(sycl::queue& q, const sycl::nd_range<Dims>& extent) {
  const sycl::range<Dims> global = extent.get_global_range(), local = extent.get_local_range();
  const std::size_t n = global.size();
  auto visits = shared_array<std::uint32_t>(q, n, 0);
  auto wrong = shared_array<std::uint32_t>(q, 1, 0);
  std::uint32_t* v = visits.get();
  std::uint32_t* bad = wrong.get();
  q.parallel_for(extent, [=](sycl::nd_item<Dims> it) {
    const sycl::group<Dims> g = it.get_group();
    sycl::id<Dims> global_id;
    bool ok = it.get_global_range() == global && it.get_local_range() == local &&
              it.get_group_range() == global / local && g.get_local_range() == local &&
              g.get_group_range() == global / local &&
              it.get_local_linear_id() == row_major(it.get_local_id(), local) &&
              it.get_group_linear_id() == row_major(g.get_group_id(), global / local) &&
              g.get_group_linear_id() == it.get_group_linear_id();
    for (int d = 0; d < Dims; ++d) {
      global_id[d] = it.get_global_id(d);
      ok = ok && it.get_global_id(d) == it.get_group(d) * local[d] + it.get_local_id(d) &&
           it.get_local_id(d) < local[d] && it.get_local_id()[d] == it.get_local_id(d) &&
           g.get_group_id(d) == it.get_group(d) && g[d] == it.get_group(d) && it.get_global_id(d) < global[d];
    }
    if (!ok) global_atomic<std::uint32_t>(*bad).fetch_add(1u);
    global_atomic<std::uint32_t>(v[std::min(row_major(global_id, global), n - 1)]).fetch_add(1u);
  });
  EXPECT_EQ(*bad, 0u) << "items with inconsistent ids";
  EXPECT_EQ(std::count(v, v + n, 1u), static_cast<std::ptrdiff_t>(n)) << "global ids not visited exactly once";
}

TEST_F(KernelsTest, NdItemIdsAreConsistent) {
  under_every_work_item_order([&] {
    expect_consistent_nd_items(q, sycl::nd_range<1>(sycl::range<1>(96), sycl::range<1>(32)));
    expect_consistent_nd_items(q, sycl::nd_range<1>(sycl::range<1>(1 << 16), sycl::range<1>(128)));
    expect_consistent_nd_items(q, sycl::nd_range<2>({64, 48}, {16, 8}));
    expect_consistent_nd_items(q, sycl::nd_range<2>({256, 128}, {16, 16}));
    expect_consistent_nd_items(q, sycl::nd_range<3>({8, 12, 6}, {2, 4, 3}));
    expect_consistent_nd_items(q, sycl::nd_range<3>({32, 32, 32}, {4, 4, 8}));
  });
}

TEST_F(KernelsTest, NdRangeRejectsLocalRangesThatDoNotDivideTheGlobalRange) {
  for (const auto& [global, local] : {std::pair<std::size_t, std::size_t>{10, 4}, {8, 0}, {3, 6}}) {
    try {
      sycl::nd_range<1> bad{sycl::range<1>(global), sycl::range<1>(local)};
      ADD_FAILURE() << "accepted global " << global << " with local " << local;
    } catch (const sycl::exception& e) {
      EXPECT_EQ(e.code(), sycl::errc::nd_range);
    }
  }
}

// Values whose sums are exact in float whatever the order: small integers, partial sums far below 2^24.
int int_value(std::size_t i) { return static_cast<int>(scramble(i) % 2001) - 1000; }
float float_value(std::size_t i) { return static_cast<float>(static_cast<int>(i % 7) - 3); }

struct reduction_case {
  const char* name;
  std::size_t n;
  bool nd;
  bool initialize;
};

TEST_F(KernelsTest, SeveralReductionsInOneKernel) {
  const reduction_case cases[] = {
      {"range, serial", small_launch, false, false}, {"range, serial, from identity", small_launch, false, true},
      {"range, parallel", 1 << 20, false, false},    {"range, parallel, from identity", 1 << 20, false, true},
      {"nd-range, serial", 192, true, false},        {"nd-range, parallel, from identity", 1 << 20, true, true},
  };
  for (const reduction_case& c : cases) {
    SCOPED_TRACE(c.name);
    under_every_work_item_order([&] {
      long long int_sum = 0;
      int int_max = std::numeric_limits<int>::min();
      float float_sum = 0, float_min = std::numeric_limits<float>::infinity();
      unsigned xor_all = 0;
      for (std::size_t i = 0; i < c.n; ++i) {
        int_sum += int_value(i);
        int_max = std::max(int_max, int_value(i));
        float_sum += float_value(i);
        float_min = std::min(float_min, float_value(i) * 0.25f);
        xor_all ^= static_cast<unsigned>(scramble(i));
      }

      // Starting values that show whether they were combined in.
      auto is = shared_array<int>(q, 2);
      auto fs = shared_array<float>(q, 2);
      auto us = shared_array<unsigned>(q, 1, 0x5A5Au);
      is[0] = 1000;
      is[1] = 1 << 20;
      fs[0] = 0.5f;
      fs[1] = -1e6f;
      const sycl::property_list props = c.initialize
                                            ? sycl::property_list{sycl::property::reduction::initialize_to_identity{}}
                                            : sycl::property_list{};
      auto body = [](std::size_t i, auto& isum, auto& imax, auto& fsum, auto& fmin, auto& uxor) {
        isum += int_value(i);
        imax.combine(int_value(i));
        fsum += float_value(i);
        fmin.combine(float_value(i) * 0.25f);
        uxor.combine(static_cast<unsigned>(scramble(i)));
      };
      q.submit([&](sycl::handler& cgh) {
        auto xor_op = [](unsigned a, unsigned b) { return a ^ b; };
        if (c.nd)
          cgh.parallel_for(
              sycl::nd_range<1>(sycl::range<1>(c.n), sycl::range<1>(64)),
              sycl::reduction(&is[0], sycl::plus<int>(), props), sycl::reduction(&is[1], sycl::maximum<int>(), props),
              sycl::reduction(&fs[0], sycl::plus<float>(), props),
              sycl::reduction(&fs[1], sycl::minimum<float>(), props), sycl::reduction(&us[0], 0u, xor_op, props),
              [=](sycl::nd_item<1> it, auto& a, auto& b, auto& f, auto& g, auto& x) {
                body(it.get_global_id(0), a, b, f, g, x);
              });
        else
          cgh.parallel_for(
              sycl::range<1>(c.n), sycl::reduction(&is[0], sycl::plus<int>(), props),
              sycl::reduction(&is[1], sycl::maximum<int>(), props), sycl::reduction(&fs[0], sycl::plus<float>(), props),
              sycl::reduction(&fs[1], sycl::minimum<float>(), props), sycl::reduction(&us[0], 0u, xor_op, props),
              [=](sycl::id<1> i, auto& a, auto& b, auto& f, auto& g, auto& x) { body(i[0], a, b, f, g, x); });
      });
      if (c.initialize) {
        EXPECT_EQ(is[0], int_sum);
        EXPECT_EQ(is[1], int_max);
        EXPECT_EQ(fs[0], float_sum);
        EXPECT_EQ(fs[1], float_min);
        EXPECT_EQ(us[0], xor_all);
      } else {
        EXPECT_EQ(is[0], 1000 + int_sum);
        EXPECT_EQ(is[1], 1 << 20);
        EXPECT_EQ(fs[0], 0.5f + float_sum);
        EXPECT_EQ(fs[1], -1e6f);
        EXPECT_EQ(us[0], 0x5A5Au ^ xor_all);
      }
    });
  }
}

TEST_F(KernelsTest, ReductionOverEmptyRange) {
  auto v = shared_array<int>(q, 2, 42);
  int* p = v.get();
  q.submit([&](sycl::handler& cgh) {
    cgh.parallel_for(sycl::range<1>(0), sycl::reduction(p, sycl::plus<int>()), [=](sycl::id<1>, auto& s) { s += 1; });
  });
  EXPECT_EQ(p[0], 42) << "nothing combined: the original value stays";
  q.submit([&](sycl::handler& cgh) {
    cgh.parallel_for(sycl::range<1>(0),
                     sycl::reduction(p + 1, sycl::maximum<int>(),
                                     sycl::property_list{sycl::property::reduction::initialize_to_identity{}}),
                     [=](sycl::id<1>, auto& m) { m.combine(1); });
  });
  EXPECT_EQ(p[1], std::numeric_limits<int>::lowest()) << "a reduction from identity over no items yields the identity";
}

struct kernel_fault : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct fault_case {
  const char* name;
  std::size_t n;
  bool nd;
  std::size_t thrower;  // item that throws; n for every item
};

TEST_F(KernelsTest, KernelExceptionBecomesOnePendingError) {
  // Launches of fewer than 256 light items run on the calling thread, in order: where every item fails, item 0
  // fails first.
  const hostsycl::testing::simulated_work_clock clock;
  const hostsycl::testing::scoped_work_item_order in_order(work_item_order::in_order());
  const fault_case cases[] = {
      {"range, serial", 100, false, 37},
      {"range, serial, every item", 100, false, 100},
      {"range, parallel", 1 << 20, false, 777777},
      {"range, every item", 1 << 20, false, 1 << 20},
      {"nd-range, serial", 192, true, 150},
      {"nd-range, parallel", 1 << 18, true, 200000},
      {"nd-range, every item", 1 << 18, true, 1 << 18},
  };
  for (const fault_case& c : cases) {
    SCOPED_TRACE(c.name);
    auto sum = shared_array<int>(q, 1, 5);
    int* s = sum.get();
    const sycl::property_list from_identity{sycl::property::reduction::initialize_to_identity{}};
    const std::size_t thrower = c.thrower, n = c.n;
    auto item_body = [=](std::size_t i, auto& r) {
      if (i == thrower || thrower == n) throw kernel_fault("fault at " + std::to_string(i));
      r += 1;
    };
    EXPECT_NO_THROW(q.submit([&](sycl::handler& cgh) {
      if (c.nd)
        cgh.parallel_for(sycl::nd_range<1>(sycl::range<1>(n), sycl::range<1>(64)),
                         sycl::reduction(s, sycl::plus<int>(), from_identity),
                         [=](sycl::nd_item<1> it, auto& r) { item_body(it.get_global_id(0), r); });
      else
        cgh.parallel_for(sycl::range<1>(n), sycl::reduction(s, sycl::plus<int>(), from_identity),
                         [=](sycl::id<1> i, auto& r) { item_body(i[0], r); });
    }));
    ASSERT_EQ(hostsycl::testing::pending_async_errors(), 1u) << "one error per failed launch";
    EXPECT_EQ(*s, 5) << "a failed launch must not write its reductions";
    q.wait_and_throw();
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_THROW(std::rethrow_exception(log.errors[0]), kernel_fault);
    const std::string message = message_of(log.errors[0]);
    if (thrower == n && n > small_launch)
      EXPECT_EQ(message.rfind("fault at ", 0), 0u) << message;  // any item may fail first in parallel
    else if (thrower == n)
      EXPECT_EQ(message, "fault at 0") << "a serial launch runs its items in order";
    else
      EXPECT_EQ(message, "fault at " + std::to_string(thrower));
    log.errors.clear();
  }
}

TEST_F(KernelsTest, SyclExceptionFromKernelKeepsItsCode) {
  q.parallel_for(sycl::range<1>(10), [=](sycl::id<1> i) {
    if (i[0] == 3) throw sycl::exception(sycl::make_error_code(sycl::errc::kernel_argument), "bad argument");
  });
  q.throw_asynchronous();
  ASSERT_EQ(log.errors.size(), 1u);
  EXPECT_EQ(errc_of(log.errors[0]), sycl::errc::kernel_argument);
  EXPECT_EQ(message_of(log.errors[0]), "bad argument");
}

// What one launch showed: the thread count its items were shared out among (not which threads took items: on a
// busy machine one thread may take them all), and what the runtime knew of the kernel's cost after it.
struct launch_outcome {
  int shared_among;
  std::optional<float> learnt_nanoseconds_per_item;
};

// Runs a kernel of the given number of items, each calling work(). The kernel's type follows work's, so
// launches with one work type share what the runtime learns about their cost.
template <typename Work>
launch_outcome launch_of(sycl::queue& q, std::size_t items, const Work& work) {
  int shared_among = 0;
  int* const out = &shared_among;
  const auto kernel = [=](sycl::id<1>) {
    work();
    global_atomic<int>(*out).fetch_max(static_cast<int>(hostsycl::testing::threads_of_running_launch()));
  };
  q.parallel_for(sycl::range<1>(items), kernel);
  q.wait();
  return {shared_among, hostsycl::testing::learnt_nanoseconds_per_item(kernel)};
}

using hostsycl::testing::simulated_work_clock;
using namespace std::chrono_literals;

// Where launches run follows from the work their items declare: work worth far more than starting the threads
// goes to them, from the first launch on once its first task has shown the cost; light work stays on the calling
// thread, however many items it has once its cost is known; a kernel's first launch of many items, or of no more
// than one per thread, goes to the threads before anything is known. Each step is one launch of a kernel that has
// made the steps above it.
TEST_F(KernelsTest, LaunchesLearnWhetherTheThreadsAreWorthStarting) {
  const int threads = omp_get_max_threads();
  const std::size_t probed = static_cast<std::size_t>(threads) + 1;  // the fewest items a first launch probes
  const simulated_work_clock clock;
  struct step {
    std::size_t items;
    bool parallel;
  };
  const auto expect_steps = [&](const auto& work, float work_nanoseconds, std::initializer_list<step> steps) {
    for (const step& s : steps) {
      SCOPED_TRACE(std::to_string(work_nanoseconds) + " ns per item, " + std::to_string(s.items) + " items");
      const launch_outcome launch = launch_of(q, s.items, work);
      EXPECT_EQ(launch.shared_among, s.parallel ? threads : 1);
      EXPECT_EQ(launch.learnt_nanoseconds_per_item, work_nanoseconds) << "the time of the declared work, exactly";
    }
  };
  expect_steps([] { simulated_work_clock::advance(100us); }, 100000.0f, {{16, true}, {16, true}, {2, true}});
  expect_steps([] {}, 0.0f, {{probed, false}, {2, false}, {100000, false}});
  expect_steps([] { simulated_work_clock::advance(100ns); }, 100.0f, {{probed, false}, {300, true}, {4, false}});
  expect_steps([] { simulated_work_clock::advance(1ns); }, 1.0f, {{2, threads > 1}, {2, false}});
  expect_steps([] { simulated_work_clock::advance(1ns); }, 1.0f, {{1000, true}, {1000, false}, {1 << 20, true}});
}

// A launch that fails teaches nothing: its time is the error's, not the kernel's.
TEST_F(KernelsTest, FailedLaunchesTeachNothing) {
  const simulated_work_clock clock;
  // One work type for both launches, so that they share one kernel type.
  const auto work = [](bool fail) {
    return [fail] {
      if (!fail) return;
      simulated_work_clock::advance(2ms);
      throw std::runtime_error("slow fault");
    };
  };
  EXPECT_EQ(launch_of(q, 16, work(true)).learnt_nanoseconds_per_item, std::nullopt);
  ASSERT_EQ(log.errors.size(), 0u);
  q.throw_asynchronous();
  ASSERT_EQ(log.errors.size(), 1u);
  // Had the failed launch taught its 2 ms, the items would go to the threads.
  const launch_outcome light = launch_of(q, static_cast<std::size_t>(omp_get_max_threads()) + 1, work(false));
  EXPECT_EQ(light.shared_among, 1) << "still nothing known: the first item shows the work is light";
  EXPECT_EQ(light.learnt_nanoseconds_per_item, 0.0f);
}

// The items of a first launch of one item per thread run side by side: here each waits until all have started, as
// items that share out their work through a counter would need them to (the wait is bounded so that a fault fails
// the test rather than hanging it).
TEST_F(KernelsTest, AFirstLaunchOfOneItemPerThreadRunsThemTogether) {
  const auto items = static_cast<std::size_t>(omp_get_max_threads());
  if (items < 2) GTEST_SKIP() << "one thread";
  auto counts = shared_array<std::uint32_t>(q, 2, 0u);
  std::uint32_t* started = counts.get();
  std::uint32_t* saw_all = started + 1;
  q.parallel_for(sycl::range<1>(items), [=](sycl::id<1>) {
    global_atomic<std::uint32_t>(*started).fetch_add(1u);
    const auto give_up = std::chrono::steady_clock::now() + 60s;
    while (global_atomic<std::uint32_t>(*started).load() < items && std::chrono::steady_clock::now() < give_up) {
    }
    if (global_atomic<std::uint32_t>(*started).load() == items) global_atomic<std::uint32_t>(*saw_all).fetch_add(1u);
  });
  q.wait();
  EXPECT_EQ(*saw_all, items);
}

TEST_F(KernelsTest, SingleTaskRunsOnce) {
  auto calls = shared_array<int>(q, 1, 0);
  int* c = calls.get();
  q.single_task([=] { ++*c; });
  q.submit([&](sycl::handler& cgh) { cgh.single_task([=] { *c += 10; }); });
  sycl::event e = q.single_task([=] { *c *= 2; });
  q.parallel_for(sycl::range<1>(3), e, [=](sycl::id<1>) { global_atomic<int>(*c).fetch_add(1); });
  EXPECT_EQ(*c, 25);
  q.single_task([] { throw std::runtime_error("single task fault"); });
  q.throw_asynchronous();
  ASSERT_EQ(log.errors.size(), 1u);
  EXPECT_EQ(message_of(log.errors[0]), "single task fault");
}

// Kernels and reductions held in named variables, as well as written inline.
TEST_F(KernelsTest, NamedKernelsAndReductions) {
  auto sum = shared_array<int>(q, 2, 0);
  int* s = sum.get();
  const auto kernel = [=](sycl::nd_item<1> it) {
    global_atomic<int>(s[0]).fetch_add(static_cast<int>(it.get_global_linear_id()));
  };
  q.parallel_for(sycl::nd_range<1>(sycl::range<1>(64), sycl::range<1>(16)), kernel);
  q.submit([&](sycl::handler& cgh) {
    auto total = sycl::reduction(s + 1, sycl::plus<int>());
    cgh.parallel_for(sycl::range<1>(64), total, [=](sycl::id<1> i, auto& t) { t += static_cast<int>(i[0]); });
  });
  EXPECT_EQ(s[0], 64 * 63 / 2);
  EXPECT_EQ(s[1], 64 * 63 / 2);
}

// fmin and fmax return the other operand when one is NaN, for scalars and per element of vectors.
TEST(MathTest, FminAndFmaxIgnoreNaN) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(sycl::fmin(nan, 2.0f), 2.0f);
  EXPECT_EQ(sycl::fmin(2.0f, nan), 2.0f);
  EXPECT_EQ(sycl::fmax(nan, -2.0f), -2.0f);
  EXPECT_EQ(sycl::fmax(-2.0f, nan), -2.0f);
  EXPECT_TRUE(std::isnan(sycl::fmax(nan, nan)));
  sycl::float4 a(nan), b(1.0f);
  a[1] = 5.0f;
  const sycl::float4 lo = sycl::fmin(a, b), hi = sycl::fmax(a, b);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(lo[k], 1.0f);
    EXPECT_EQ(hi[k], k == 1 ? 5.0f : 1.0f);
  }
}

}  // namespace

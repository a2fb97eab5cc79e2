// The order in which launches run their work-items: how it is set, and that it changes the order of launches
// that run on one thread.
#include <sycl/sycl.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "hostsycl_test_support.hpp"

namespace {

using namespace hostsycl_test;

TEST(WorkItemOrderSetting, ReadsTheValuesOfTheEnvironmentVariable) {
  struct text_case {
    const char* text;
    std::optional<work_item_order> order;
  };
  const text_case cases[] = {
      {"reversed", work_item_order::reversed()},
      {"shuffled", work_item_order::shuffled(0)},
      {"shuffled:42", work_item_order::shuffled(42)},
      {"shuffled:18446744073709551615", work_item_order::shuffled(18446744073709551615ull)},
      {"", std::nullopt},
      {"Reversed", std::nullopt},
      {"reversed ", std::nullopt},
      {"in order", std::nullopt},
      {"shuffled:", std::nullopt},
      {"shuffled:x", std::nullopt},
      {"shuffled:12x", std::nullopt},
      {"shuffled:-1", std::nullopt},
      {"shuffled:18446744073709551616", std::nullopt},
      {"shuffled 3", std::nullopt},
  };
  for (const text_case& c : cases) EXPECT_EQ(hostsycl::testing::parse_work_item_order(c.text), c.order) << c.text;
}

class WorkItemOrderTest : public runtime_test {
 protected:
  error_log log;
  sycl::queue q{host_device(), log.handler()};
  // Launches of fewer than 256 items that declare no work run on the calling thread, one item after the other.
  const hostsycl::testing::simulated_work_clock clock;
};

// Where an item comes in its launch in order: by its linear id in a range, group after group in an nd-range.
template <int Dims>
std::size_t place_of(const sycl::item<Dims>& it) {
  return it.get_linear_id();
}
template <int Dims>
std::size_t place_of(const sycl::nd_item<Dims>& it) {
  return it.get_group_linear_id() * it.get_local_range().size() + it.get_local_linear_id();
}

template <int Dims>
std::size_t items_of(const sycl::range<Dims>& extent) {
  return extent.size();
}
template <int Dims>
std::size_t items_of(const sycl::nd_range<Dims>& extent) {
  return extent.get_global_range().size();
}

// Runs a launch of the given extent whose items write their places to a list as they run: the order they ran in,
// as the launch runs on one thread. With barriers, each item writes after its group's first barrier.
template <bool Barriers = false, typename Extent>
std::vector<std::size_t> visit_order(sycl::queue& q, const Extent& extent) {
  const std::size_t n = items_of(extent);
  auto ids = shared_array<std::size_t>(q, n, n);
  auto written = shared_array<std::uint32_t>(q, 1, 0);
  std::size_t* const out = ids.get();
  std::uint32_t* const next = written.get();
  q.parallel_for(extent, [=](auto it) {
    if constexpr (Barriers) it.barrier();
    out[global_atomic<std::uint32_t>(*next).fetch_add(1u) % n] = place_of(it);
  });
  return std::vector<std::size_t>(out, out + n);
}

std::vector<std::size_t> numbered(std::size_t n) {
  std::vector<std::size_t> ids(n);
  std::iota(ids.begin(), ids.end(), std::size_t{0});
  return ids;
}

std::vector<std::size_t> reverse_of(std::vector<std::size_t> ids) {
  std::reverse(ids.begin(), ids.end());
  return ids;
}

// Every order of a range launch and of an nd-range launch without barriers, as seen in the order of its items.
template <typename Launch>
void expect_orders(std::size_t n, const Launch& launch) {
  const auto run = [&](const work_item_order& order) { return with_work_item_order(order, launch); };
  EXPECT_EQ(run(work_item_order::in_order()), numbered(n));
  EXPECT_EQ(run(work_item_order::reversed()), reverse_of(numbered(n)));
  const std::vector<std::size_t> shuffled = run(work_item_order::shuffled(7));
  EXPECT_TRUE(std::is_permutation(shuffled.begin(), shuffled.end(), numbered(n).begin())) << "each item once";
  EXPECT_NE(shuffled, numbered(n));
  EXPECT_NE(shuffled, reverse_of(numbered(n)));
  EXPECT_EQ(run(work_item_order::shuffled(7)), shuffled) << "a seed gives one order";
  EXPECT_NE(run(work_item_order::shuffled(8)), shuffled) << "another seed gives another";
}

TEST_F(WorkItemOrderTest, RangeLaunchesRunTheirItemsInTheOrderSet) {
  expect_orders(100, [&] { return visit_order(q, sycl::range<1>(100)); });
  expect_orders(120, [&] { return visit_order(q, sycl::range<2>(10, 12)); });
  expect_orders(105, [&] { return visit_order(q, sycl::range<3>(3, 5, 7)); });
}

TEST_F(WorkItemOrderTest, GroupsAndTheItemsOfGroupsWithoutBarriersRunInTheOrderSet) {
  expect_orders(96, [&] { return visit_order(q, sycl::nd_range<1>(sycl::range<1>(96), sycl::range<1>(16))); });
  expect_orders(192, [&] { return visit_order(q, sycl::nd_range<2>({12, 16}, {4, 8})); });
}

// Items of a group that reaches barriers run between two barriers in the order of their ids, whatever the order
// of the groups.
TEST_F(WorkItemOrderTest, ItemsOfGroupsWithBarriersKeepTheOrderOfTheirFibers) {
  constexpr std::size_t groups = 6, group = 16;
  const auto launch = [&] {
    return visit_order<true>(q, sycl::nd_range<1>(sycl::range<1>(groups * group), sycl::range<1>(group)));
  };
  std::vector<std::size_t> groups_reversed;
  for (std::size_t g = groups; g-- > 0;)
    for (std::size_t i = 0; i < group; ++i) groups_reversed.push_back(g * group + i);
  {
    const hostsycl::testing::scoped_work_item_order reversed(work_item_order::reversed());
    EXPECT_EQ(launch(), groups_reversed);
  }
  const hostsycl::testing::scoped_work_item_order shuffled(work_item_order::shuffled(7));
  const std::vector<std::size_t> visits = launch();
  EXPECT_TRUE(std::is_permutation(visits.begin(), visits.end(), numbered(groups * group).begin()));
  EXPECT_NE(visits, numbered(groups * group)) << "the groups are shuffled";
  for (std::size_t k = 0; k < visits.size(); ++k) {
    const std::size_t group_start = visits[k - k % group];
    EXPECT_EQ(group_start % group, 0u) << "a group begins with its item 0";
    EXPECT_EQ(visits[k], group_start + k % group) << "visit " << k;
  }
}

// The scoped setting gives back the one it replaced.
TEST_F(WorkItemOrderTest, ScopedSettingsNest) {
  const auto first_visit = [&] { return visit_order(q, sycl::range<1>(10)).front(); };
  const std::size_t outside = first_visit();
  {
    const hostsycl::testing::scoped_work_item_order reversed(work_item_order::reversed());
    {
      const hostsycl::testing::scoped_work_item_order in_order(work_item_order::in_order());
      EXPECT_EQ(first_visit(), 0u);
    }
    EXPECT_EQ(first_visit(), 9u);
  }
  EXPECT_EQ(first_visit(), outside) << "the environment's order again";
}

// The environment variable is read once, by the first launch; a process of its own sees it.
TEST(WorkItemOrderDeathTest, TheEnvironmentSetsTheOrder) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto first_visits_with = [](const char* value) {
    setenv("HOSTSYCL_WORK_ITEM_ORDER", value, 1);
    const hostsycl::testing::simulated_work_clock clock;
    sycl::queue q(host_device());
    std::exit(static_cast<int>(visit_order(q, sycl::range<1>(10)).front()));
  };
  EXPECT_EXIT(first_visits_with("reversed"), ::testing::ExitedWithCode(9), "");
  EXPECT_EXIT(first_visits_with("backwards"), ::testing::ExitedWithCode(0),
              "HOSTSYCL_WORK_ITEM_ORDER=backwards is none of reversed, shuffled, shuffled:<seed>");
}

}  // namespace

// The walk launch: counts that equal a float sum of ones per recorded position, walked one point at a time on the
// host, and that do not depend on how the points are split into launches nor on the order a launch takes them in;
// and that order, by start row.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <vector>

#include <sycl/sycl.hpp>

#include "flow/direction_table.hpp"
#include "flow/flow_walk.hpp"
#include "flow/seed_points.hpp"
#include "flow/visit_counts.hpp"
#include "flow/walk_launch.hpp"
#include "flow/walk_order.hpp"
#include "flow/walk_sampler.hpp"
#include "tests/support/frame_fixture.hpp"
#include "tests/support/terrains.hpp"

namespace flow {
namespace {

using namespace test_support;

constexpr std::int32_t width = 70, height = 50;
constexpr std::uint32_t seed = 99;

class WalkLaunch : public frame_fixture {
 protected:
  // The visit counts of launches over the given ranges [first, end) of the order (by default, the points' own), as
  // floats.
  std::vector<float> launched(std::uint32_t steps, const std::vector<std::array<std::uint32_t, 2>>& launches,
                              std::vector<std::uint32_t> indices = {}) {
    if (indices.empty()) {
      indices.resize(points.size());
      std::iota(indices.begin(), indices.end(), 0u);
    }
    sycl::buffer<float, 2> surface(terrain.data(), sycl::range<2>(height, width));
    sycl::buffer<std::uint32_t, 2> visits(sycl::range<2>(height, width));
    sycl::buffer<sycl::vec<float, 2>, 1> starts(points.data(), sycl::range<1>(points.size()));
    sycl::buffer<std::uint32_t, 1> order(indices.data(), sycl::range<1>(indices.size()));
    sycl::buffer<sycl::vec<float, 2>, 1> table(directions.data(), sycl::range<1>(directions.size()));
    queue.submit([&](sycl::handler& cgh) {
      const sycl::accessor counts{visits, cgh, sycl::write_only, sycl::no_init};
      cgh.fill(counts, 0u);
    });
    for (const auto& [first, end] : launches)
      launch_flow_walks(queue, seed, starts, order, first, end - first, steps, surface, visits, table);
    const sycl::host_accessor counts{visits, sycl::read_only};
    std::vector<float> totals(counts.size());
    for (std::size_t i = 0; i < totals.size(); ++i) totals[i] = visit_total(counts.data()[i]);
    return totals;
  }

  sycl::queue queue = library_queue();
  std::vector<float> terrain = rough_tilted_hills(width, height, 5);
  std::vector<sycl::vec<float, 2>> points = scatter_seed_points(width, height, seed, nullptr);
  direction_array directions = direction_table(seed);
};

TEST_F(WalkLaunch, CountsEqualFloatSumsOfWalksTakenOneByOne) {
  const auto n = static_cast<std::uint32_t>(points.size());
  for (const std::uint32_t steps : {2u, 16u, 37u, 0u}) {
    SCOPED_TRACE(steps);
    std::vector<float> expected(terrain.size(), 0.0f);
    const walk_grid grid{terrain.data(), height, width};
    for (std::uint32_t index = 0; index < n; ++index)
      flow_walk(grid, directions.data(), points[index], index, seed, steps,
                [&](std::size_t row, std::size_t column) { expected[row * width + column] += 1.0f; });
    EXPECT_EQ(launched(steps, {{0, n}}), expected);
  }
}

TEST_F(WalkLaunch, SplitLaunchesCountTheSame) {
  const auto n = static_cast<std::uint32_t>(points.size());
  const std::vector<float> whole = launched(16, {{0, n}});
  for (const std::uint32_t split : {0u, 1u, 777u, n - 1, n})
    EXPECT_EQ(launched(16, {{0, split}, {split, n}}), whole) << "split at " << split;
}

TEST_F(WalkLaunch, LaunchesInAnyOrderCountTheSame) {
  const auto n = static_cast<std::uint32_t>(points.size());
  const std::vector<float> whole = launched(37, {{0, n}});
  std::vector<std::uint32_t> reversed(n);
  std::iota(reversed.rbegin(), reversed.rend(), 0u);
  EXPECT_EQ(launched(37, {{0, n}}, reversed), whole);
  const batch_plan plan(static_cast<std::int32_t>(n), width, height, 0.5f);
  sycl::buffer<std::uint32_t, 1> order = walk_order(points, plan, height);
  const sycl::host_accessor by_row(order, sycl::read_only);
  EXPECT_EQ(launched(37, {{0, n}}, std::vector<std::uint32_t>(by_row.data(), by_row.data() + n)), whole);
}

// Every launch of a plan takes its own points, each once, from the top row down and in index order within a row
// (or a band of rows, when the launch has fewer points than the grid has rows).
TEST(WalkOrder, EachLaunchTakesItsPointsByStartRowThenIndex) {
  struct {
    std::int32_t columns, rows;
    std::uint32_t mask_seed;  // 0 for none
  } const cases[] = {{70, 50, 0}, {5, 300, 0}, {64, 64, 3}, {1, 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.columns << " x " << c.rows);
    const std::vector<float> mask = c.mask_seed ? noisy_mask(c.columns, c.rows, c.mask_seed) : std::vector<float>{};
    const std::vector<sycl::vec<float, 2>> points =
        scatter_seed_points(c.columns, c.rows, seed, mask.empty() ? nullptr : mask.data());
    const auto n = static_cast<std::int32_t>(points.size());
    const batch_plan plan(n, c.columns, c.rows, 0.5f);
    sycl::buffer<std::uint32_t, 1> ordered = walk_order(points, plan, static_cast<std::size_t>(c.rows));
    const sycl::host_accessor order(ordered, sycl::read_only);
    ASSERT_EQ(order.size(), points.size());
    const auto check_launch = [&](std::int32_t first, std::int32_t count) {
      const std::size_t bands = std::min(static_cast<std::size_t>(c.rows), static_cast<std::size_t>(count));
      const auto band = [&](std::uint32_t i) { return static_cast<std::size_t>(points[i].y()) * bands / c.rows; };
      std::vector<std::uint32_t> taken(order.data() + first, order.data() + first + count), own(taken.size());
      std::iota(own.begin(), own.end(), static_cast<std::uint32_t>(first));
      EXPECT_TRUE(std::is_sorted(taken.begin(), taken.end(), [&](std::uint32_t a, std::uint32_t b) {
        return band(a) != band(b) ? band(a) < band(b) : a < b;
      }));
      std::sort(taken.begin(), taken.end());
      EXPECT_EQ(taken, own);
    };
    for (std::int32_t first = 0; first < n; first += plan.batch_size()) {
      const batch launches = plan.at(first);
      check_launch(first, launches.short_count);
      check_launch(launches.long_first(), launches.long_count);
    }
  }
}

TEST(VisitCounts, ReadAsFloatSumsOfOnesAlsoBeyondTheirLimit) {
  float sum = 0.0f;
  std::uint32_t count = 0;
  for (std::uint32_t i = 0; i < float_count_limit + 3; ++i) {
    sum += 1.0f;
    count_visit(count);
  }
  EXPECT_EQ(visit_total(count), sum);
  EXPECT_EQ(visit_total(0xFFFFFFFFu), 0x1p24f);
}

}  // namespace
}  // namespace flow

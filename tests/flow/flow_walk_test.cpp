// One flow walk, called without a queue: what it records, where it may go and what its path depends on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "flow/direction_table.hpp"
#include "flow/flow_walk.hpp"
#include "flow/seed_points.hpp"
#include "tests/support/terrains.hpp"

namespace flow {
namespace {

using point = sycl::vec<float, 2>;
using cell = std::pair<std::size_t, std::size_t>;  // (row, column)

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

struct terrain {
  std::int32_t columns, rows;
  std::vector<float> heights;
  walk_grid grid() const { return {heights.data(), rows, columns}; }
};

terrain hills(std::int32_t columns, std::int32_t rows) {
  return {columns, rows, test_support::noisy_hills(columns, rows, 3)};
}

// Heights of the given columns' profile on every row.
template <typename Profile>
terrain profile(std::int32_t columns, std::int32_t rows, Profile height_of) {
  terrain t{columns, rows, std::vector<float>(static_cast<std::size_t>(columns) * rows)};
  for (std::int32_t r = 0; r < rows; ++r)
    for (std::int32_t c = 0; c < columns; ++c) t.heights[r * columns + c] = height_of(c, r);
  return t;
}

const direction_array shuffled_table = direction_table(9);

std::vector<cell> walk(const terrain& t, point start, std::uint32_t index, std::uint32_t seed, std::uint32_t steps,
                       const direction_array& table = shuffled_table) {
  std::vector<cell> visits;
  flow_walk(t.grid(), table.data(), start, index, seed, steps,
            [&](std::size_t row, std::size_t column) { visits.emplace_back(row, column); });
  return visits;
}

// Seed points of every cell, and some outside or NaN.
std::vector<point> starts(const terrain& t) {
  std::vector<point> points = scatter_seed_points(t.columns, t.rows, 5, nullptr);
  const float c = static_cast<float>(t.columns), r = static_cast<float>(t.rows);
  for (const point outside : {point{-0.1f, 2.0f}, point{2.0f, -0.1f}, point{c - 1.0f, 2.0f}, point{2.0f, r - 1.0f},
                              point{c + 3.0f, 2.0f}, point{nan, 2.0f}, point{2.0f, nan}})
    points.push_back(outside);
  return points;
}

TEST(FlowWalk, TheSamplerReadsCellCentresBlendsTheFirstHalfCellAndTheInsideTestLeavesTheLastRowAndColumn) {
  const terrain t = profile(4, 3, [](int c, int r) { return float(10 * r + c * c); });
  const walk_grid g = t.grid();
  const kernels::height_sample centre = g.sample(2.5f, 1.5f);
  EXPECT_EQ(centre.height, 14.0f);
  EXPECT_EQ(centre.gx, 5.0f);  // toward column 3
  EXPECT_EQ(centre.gy, 10.0f);
  // Below 0.5 the index truncates to 0 while the fraction floors: columns 0 and 1 blend with weight x + 0.5.
  EXPECT_EQ(g.sample(0.25f, 0.5f).height, 0.75f);
  EXPECT_EQ(g.sample(0.25f, 0.5f).gx, 1.0f);
  const struct {
    float x, y;
    bool inside;
  } positions[] = {{0.0f, 0.0f, true},     {2.999f, 1.999f, true}, {3.0f, 1.0f, false}, {1.0f, 2.0f, false},
                   {-0.001f, 1.0f, false}, {1.0f, -0.001f, false}, {nan, 1.0f, false},  {1.0f, nan, false}};
  for (const auto& p : positions) EXPECT_EQ(g.inside(p.x, p.y), p.inside) << p.x << ", " << p.y;
}

TEST(FlowWalk, TwoStepsRecordTheStartCellOfEveryPointInsideAndOffFlatGround) {
  terrain t = hills(37, 29);
  for (std::int32_t r = 10; r < 20; ++r)  // a plateau, flat where a sample reads it alone
    for (std::int32_t c = 10; c < 20; ++c) t.heights[r * t.columns + c] = 1.0f;
  std::vector<int> visits(t.heights.size()), expected(t.heights.size());
  int flat = 0;
  const std::vector<point> points = starts(t);
  for (std::uint32_t i = 0; i < points.size(); ++i) {
    for (const auto& [row, column] : walk(t, points[i], i, 1, 2)) ++visits[row * t.columns + column];
    const point p = points[i];
    if (!t.grid().inside(p.x(), p.y())) continue;
    if (!(kernels::gradient_length(t.grid().sample(p.x(), p.y())) > 0.0f)) {
      ++flat;
      continue;
    }
    ++expected[static_cast<std::size_t>(p.y()) * t.columns + static_cast<std::size_t>(p.x())];
  }
  EXPECT_GE(flat, 64);
  EXPECT_EQ(visits, expected);
}

TEST(FlowWalk, FlatGroundRecordsNothing) {
  const terrain t = profile(16, 16, [](int, int) { return 2.5f; });
  for (const point& p : starts(t)) EXPECT_TRUE(walk(t, p, 0, 1, 0).empty());
}

TEST(FlowWalk, WalksStayOffTheLastRowAndColumnAndEveryWalkEnds) {
  terrain bowl = profile(40, 30, [](int c, int r) { return float((c - 20) * (c - 20) + (r - 15) * (r - 15)); });
  bowl.heights[15 * 40 + 20] = nan;  // a NaN in the pit: stalls still end the walks
  for (const terrain& t : {hills(41, 23), bowl}) {
    const std::vector<point> points = starts(t);
    std::size_t recorded = 0;
    for (std::uint32_t i = 0; i < points.size(); ++i)
      for (const std::uint32_t steps : {0u, 1u, 50u}) {  // 0 and 1 set no step limit
        for (const auto& [row, column] : walk(t, points[i], i, 7, steps)) {
          EXPECT_LT(row, static_cast<std::size_t>(t.rows - 1));
          EXPECT_LT(column, static_cast<std::size_t>(t.columns - 1));
          ++recorded;
        }
      }
    EXPECT_GT(recorded, points.size());
  }
}

TEST(FlowWalk, DownAPlaneEveryWalkKeepsGoingDownUntilItsBudgetOrTheBorder) {
  // Tall enough that the random share of the directions never takes a walk out at the top or bottom.
  const terrain plane = profile(60, 300, [](int c, int) { return -float(c); });
  for (std::uint32_t i = 0; i < 40; ++i) {
    const point start{1.3f + 0.37f * static_cast<float>(i % 10), 140.2f + 0.19f * static_cast<float>(i)};
    for (const std::uint32_t steps : {0u, 2u, 16u, 40u}) {
      SCOPED_TRACE(testing::Message() << "walk " << i << ", steps " << steps);
      const std::vector<cell> visits = walk(plane, start, i, 3, steps);
      ASSERT_FALSE(visits.empty());
      for (std::size_t k = 1; k < visits.size(); ++k) EXPECT_GE(visits[k].second, visits[k - 1].second);
      // Each move goes more than half a cell along the slope, so the budget ends the walk before the border.
      if (steps >= 2)
        EXPECT_EQ(visits.size(), steps - 1);
      else
        EXPECT_EQ(visits.back().second, static_cast<std::size_t>(plane.columns - 2)) << "walked to the border";
    }
  }
}

std::vector<cell> along_row(std::size_t row, std::size_t first_column, std::size_t last_column) {
  std::vector<cell> cells;
  for (std::size_t column = first_column; column <= last_column; ++column) cells.emplace_back(row, column);
  return cells;
}

TEST(FlowWalk, StallsCountFromTheSecondPassAndMoreThanTheLimitEndTheWalk) {
  // Down a slope onto flat ground at column 10; zero table entries keep the walk on its row, and so do NaN ones
  // (a new direction that cannot be normalised keeps the old one), as the flat ground does.
  const terrain step = profile(40, 5, [](int c, int) { return -float(std::min(c, 10)); });
  direction_array zero, not_a_number;
  zero.fill({0.0f, 0.0f});
  not_a_number.fill({nan, nan});
  for (const direction_array* table : {&zero, &not_a_number}) {
    // From column 2 the walk first stalls on entering column 11 and ends at the fifth stall (limit 4), or at the
    // ninth with a budget of 100 (limit 0.08 x 100).
    EXPECT_EQ(walk(step, {2.5f, 2.5f}, 0, 1, 0, *table), along_row(2, 2, 15));
    EXPECT_EQ(walk(step, {2.5f, 2.5f}, 0, 1, 100, *table), along_row(2, 2, 19));
    // From 10.4 (height -9.9) the first pass cannot stall, the second descends to -10 and the third stalls.
    EXPECT_EQ(walk(step, {10.4f, 2.5f}, 0, 1, 0, *table), along_row(2, 10, 16));
  }
}

TEST(FlowWalk, AMovesTableEntryIsTheLowFiveBitsOfTheDrawAfterOneStepAtTheStartAndOnePerMove) {
  // Down a plane along the rows; the one entry pointing up (and strongly, so the row shows it) is the one the
  // second move must take, all others point down.
  const terrain plane = profile(30, 30, [](int c, int) { return -float(c); });
  for (std::uint32_t index = 0; index < 64; ++index) {
    std::uint32_t state = kernel_random::start_state(77 + index);
    kernel_random::advance(state);
    const std::uint32_t entry = kernel_random::raw_draw(state) & 31u;
    direction_array table;
    table.fill({0.0f, -10.0f});
    table[entry] = {0.0f, 10.0f};
    const std::vector<cell> visits = walk(plane, {10.5f, 15.5f}, index, 77, 4, table);
    EXPECT_EQ(visits, (std::vector<cell>{{15, 10}, {15, 11}, {16, 11}})) << index;
  }
}

TEST(FlowWalk, AWalkDependsOnlyOnSeedPlusIndex) {
  const terrain t = hills(64, 64);
  const point start{31.6f, 30.2f};
  const std::vector<cell> path = walk(t, start, 100, 20, 60);
  ASSERT_GT(path.size(), 3u);
  EXPECT_EQ(walk(t, start, 100, 20, 60), path);
  EXPECT_EQ(walk(t, start, 90, 30, 60), path);
  EXPECT_EQ(walk(t, start, 0u - 20u, 40, 60), walk(t, start, 0, 20, 60)) << "the sum wraps";
  int differing = 0;
  for (std::uint32_t index = 101; index < 109; ++index) differing += walk(t, start, index, 20, 60) != path;
  EXPECT_GT(differing, 0);
}

}  // namespace
}  // namespace flow

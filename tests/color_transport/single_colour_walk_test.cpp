// One single colour walk, called without a queue: the colour it carries, its budget, stalls and table order.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "color_transport/single_colour_walk.hpp"
#include "flow/drainage.hpp"
#include "tests/color_transport/walk_recording.hpp"
#include "tests/support/terrains.hpp"

namespace color_transport {
namespace {

using namespace testing_walks;

const flow::direction_array shuffled_table = flow::direction_table(9);

// Zero entries keep a walk down a plane on its row.
const flow::direction_array zero_table = [] {
  flow::direction_array table;
  table.fill({0.0f, 0.0f});
  return table;
}();

std::vector<deposit> walk(const grid& heights, const colour_grids& colours, point start, std::uint32_t index,
                          float walk_length, const grid* length_factors = nullptr,
                          const flow::direction_array& table = shuffled_table) {
  std::vector<deposit> deposits;
  single_colour_walk(heights.walkable(), colours.channels(), length_factors ? length_factors->values.data() : nullptr,
                     table.data(), start, index, walk_length, deposit_recorder{deposits});
  return deposits;
}

colour_grids half_column_and_row(const grid& g) {
  return {make_grid(g.columns, g.rows, [](int, int) { return 0.5f; }),
          make_grid(g.columns, g.rows, [](int c, int) { return float(c); }),
          make_grid(g.columns, g.rows, [](int, int r) { return float(r); })};
}

TEST(SingleColourWalk, EveryDepositCarriesTheStartCellsColourAndTheLastRowAndColumnStayEmpty) {
  const grid hills{41, 23, test_support::noisy_hills(41, 23, 3)};
  const colour_grids colours = half_column_and_row(hills);
  accumulators sums(hills);
  const std::vector<point> points = cell_centres_and_outsiders(hills);
  for (std::uint32_t i = 0; i < points.size(); ++i) {
    const std::vector<deposit> deposits = walk(hills, colours, points[i], i, 40.0f);
    for (const deposit& d : deposits) {
      EXPECT_EQ(d.c2, std::trunc(points[i].x()));
      EXPECT_EQ(d.c3, std::trunc(points[i].y()));
    }
    sums.add(hills, deposits);
  }
  float total = 0.0f;
  for (std::int32_t r = 0; r < hills.rows; ++r)
    for (std::int32_t c = 0; c < hills.columns; ++c) {
      const std::size_t cell = static_cast<std::size_t>(r) * hills.columns + c;
      if (r == hills.rows - 1 || c == hills.columns - 1) EXPECT_EQ(sums.visits[cell], 0.0f) << r << ", " << c;
      EXPECT_EQ(sums.sum1[cell], 0.5f * sums.visits[cell]) << r << ", " << c;
      total += sums.visits[cell];
    }
  EXPECT_GT(total, 3.0f * static_cast<float>(points.size()));
}

TEST(SingleColourWalk, TheBudgetIsTheWalkLengthTimesItsFactorAndBelowOneRecordsTheStartCellAlone) {
  const grid heights = plane(40, 6);
  const colour_grids colours = half_column_and_row(heights);
  const struct {
    float walk_length, factor;  // a factor of 1 stands for no walk-length grid
    std::size_t last_column;    // from column 2
  } cases[] = {{0.0f, 1.0f, 2},  {0.9f, 1.0f, 2},   {2.5f, 1.0f, 4},   {16.0f, 1.0f, 18},
               {16.0f, 0.0f, 2}, {16.0f, -1.0f, 2}, {16.0f, 0.5f, 10}, {16.0f, nan, 38}};
  for (const auto& c : cases) {
    const grid factors = filled(heights, c.factor);
    const grid* length_factors = c.factor == 1.0f ? nullptr : &factors;
    EXPECT_EQ(columns_of(walk(heights, colours, {2.5f, 2.5f}, 0, c.walk_length, length_factors, zero_table)),
              column_range(2, c.last_column))
        << "walk length " << c.walk_length << ", factor " << c.factor;
  }
  // A walk length of 0 records every walking point's start cell alone.
  const grid hills{41, 23, test_support::noisy_hills(41, 23, 5)};
  const colour_grids hill_colours = half_column_and_row(hills);
  expect_start_cells_alone(cell_centres_and_outsiders(hills),
                           [&](point p, std::uint32_t i) { return walk(hills, hill_colours, p, i, 0.0f); });
}

TEST(SingleColourWalk, MoreThanTheStallLimitOfStepsThatDoNotDescendEndTheWalk) {
  const grid heights = descent_with_two_flats(5);
  const colour_grids colours = half_column_and_row(heights);
  const grid factors = filled(heights, 10.0f);
  // Walk length 16 allows 4 stalls (trunc(4.8)) and 20 allows 6: the fifth or seventh ends the walk, counting the two
  // of the first flat.
  for (const auto& [walk_length, last_column] : {std::pair{16.0f, std::size_t{24}}, std::pair{20.0f, std::size_t{26}}})
    EXPECT_EQ(columns_of(walk(heights, colours, {2.5f, 2.5f}, 0, walk_length, &factors, zero_table)),
              column_range(2, last_column))
        << "walk length " << walk_length;
}

TEST(SingleColourWalk, TheKthMoveTurnsWithTheTableEntryOfIndexPlusK) {
  // Down a plane along the rows; entry 5 points to the next row, all others to the row before, so the second move
  // goes down for the indices whose first turn reads entry 5.
  const grid heights = plane(30, 30);
  const colour_grids colours = half_column_and_row(heights);
  flow::direction_array table;
  table.fill({0.0f, -10.0f});
  table[5] = {0.0f, 10.0f};
  for (std::uint32_t index = 0; index < 70; ++index) {
    const std::vector<deposit> deposits = walk(heights, colours, {10.5f, 15.5f}, index, 2.0f, nullptr, table);
    ASSERT_EQ(deposits.size(), 3u);
    EXPECT_EQ(deposits[2].row, (index + 1) % 32 == 5 ? 16u : 14u) << "index " << index;
  }
}

}  // namespace
}  // namespace color_transport

// The deepest pyramid against the three bounds the pyramid modules worked out on their own before they shared
// one, over every grid from 1 x 1 to 5000 x 5000; halvings down to other smallest sides against halving itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "resampling/pyramid_depth.hpp"

namespace {

// Halvings while the shorter side, halved once more, keeps 2 cells.
int halvings_of_shorter_side(std::int64_t rows, std::int64_t columns) {
  const std::int64_t smaller = rows < columns ? rows : columns;
  int depth = 0;
  while ((smaller >> (depth + 1)) >= 2) ++depth;
  return depth;
}

// The bit length of the shorter side, less 2.
int bit_length_bound(std::int32_t width, std::int32_t height) {
  const auto shorter_side = static_cast<std::uint32_t>(std::min(width, height));
  return std::max(0, static_cast<std::int32_t>(std::bit_width(shorter_side)) - 2);
}

// Levels counted from the root while both sides keep 2 cells, less the root.
int levels_keeping_both_sides(std::size_t rows, std::size_t columns) {
  int count = 1;
  while ((rows >> count) >= 2 && (columns >> count) >= 2) ++count;
  return count - 1;
}

TEST(PyramidDepthTest, EveryGridUpTo5000GetsTheBoundOfAllThreeFormerFormulas) {
  constexpr int largest = 5000;
  for (int rows = 1; rows <= largest; ++rows) {
    for (int columns = 1; columns <= largest; ++columns) {
      const int depth = resampling::deepest_pyramid(rows, columns);
      const int halvings = halvings_of_shorter_side(rows, columns);
      const int bit_length = bit_length_bound(columns, rows);
      const int levels = levels_keeping_both_sides(static_cast<std::size_t>(rows), static_cast<std::size_t>(columns));
      if (depth != halvings || depth != bit_length || depth != levels) {
        FAIL() << rows << " x " << columns << ": " << depth << ", formerly " << halvings << ", " << bit_length << ", "
               << levels;
      }
    }
  }
}

TEST(PyramidDepthTest, TheCoarsestLevelKeepsTwoRowsAndColumns) {
  struct grid_case {
    std::int64_t rows, columns;
    int deepest;
  } const grids[] = {{1, 1, 0}, {2, 2, 0},    {3, 3, 0},       {4, 4, 1},       {7, 100, 1},
                     {8, 8, 2}, {1024, 9, 2}, {1024, 1024, 9}, {1025, 1025, 9}, {0, 7, 0}};
  for (const grid_case& g : grids)
    EXPECT_EQ(resampling::deepest_pyramid(g.rows, g.columns), g.deepest) << g.rows << " x " << g.columns;
}

TEST(PyramidDepthTest, HalvingsKeepTheSmallestSide) {
  for (std::int64_t smallest = 1; smallest <= 5; ++smallest)
    for (std::int64_t rows = 0; rows <= 300; ++rows)
      for (const std::int64_t columns : {rows, 3 * rows + 7, rows / 3}) {
        int halvings = 0;
        while ((rows >> (halvings + 1)) >= smallest && (columns >> (halvings + 1)) >= smallest) ++halvings;
        ASSERT_EQ(resampling::halvings_keeping(smallest, rows, columns), halvings)
            << rows << " x " << columns << ", smallest side " << smallest;
      }
  EXPECT_EQ(resampling::halvings_keeping(1, 600, 600), 9);  // 600 ... 2, 1
  EXPECT_EQ(resampling::halvings_keeping(1, 1, 1), 0);
}

}  // namespace

// The row walk of the upsampling: every fine column once, in order, with the taps of its cell.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "resampling/upsample.hpp"

namespace {

// Tries 1 to 9 coarse columns, fine widths of twice that and one more, and rows 0, 1, 4 and 5,
// always passing 3 where coarse_taps takes the same argument.
TEST(UpsampleRowTest, VisitsEveryColumnOnceWithItsTaps) {
  for (std::size_t coarse_columns = 1; coarse_columns <= 9; ++coarse_columns)
    for (const std::size_t columns : {2 * coarse_columns, 2 * coarse_columns + 1})
      for (const std::size_t y : {0, 1, 4, 5}) {
        std::vector<std::size_t> visited;
        resampling::for_each_fine_cell_in_row(
            y, columns, 3, coarse_columns, [&](std::size_t x, const resampling::coarse_taps& taps) {
              // Taps built straight from y and x are the reference, so each tap the walk hands
              // over must match them field by field.
              const resampling::coarse_taps expected(y, x, 3, coarse_columns);
              EXPECT_EQ(taps.row, expected.row);
              EXPECT_EQ(taps.neighbour_row, expected.neighbour_row);
              EXPECT_EQ(taps.column, expected.column) << "column " << x;
              EXPECT_EQ(taps.neighbour_column, expected.neighbour_column) << "column " << x;
              visited.push_back(x);
            });
        // The count and then the order together show that every column from 0 to columns - 1 comes
        // exactly once, ascending.
        ASSERT_EQ(visited.size(), columns) << columns << " columns";
        for (std::size_t x = 0; x < columns; ++x) EXPECT_EQ(visited[x], x);
      }
}

}  // namespace

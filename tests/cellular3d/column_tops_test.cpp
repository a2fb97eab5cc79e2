// The column scan's top levels and their neighbourhood maxima.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "cellular3d/column_tops.hpp"

namespace cellular3d {
namespace {

constexpr std::int32_t cx = 3, cy = 1, cz = 8;

// The top level of a column whose cells (from level -2 up) have these weights.
std::int32_t top_of(const std::vector<float>& column) {
  std::vector<float> weights(cx * cy * cz, 1.0f);
  for (std::int32_t k = 0; k < cz; ++k) weights[k * cx * cy + 1] = column[k];
  return column_top_of(weights.data(), cx, cy, cz, 0, 1);
}

TEST(CellularColumnScan, TopFilledLevelOfAColumn) {
  const float nan = NAN;
  const struct {
    const char* what;
    std::vector<float> weights;  // levels -2 to 5
    std::int32_t top;
  } cases[] = {
      {"top layer filled", {0, 0, 0, 0, 0, 0, 0, 0.5f}, 5},
      {"only the lowest layer", {1, 0, 0, 0, 0, 0, 0, 0}, -2},
      {"empty", {0, 0, 0, 0, 0, 0, 0, 0}, -3},
      {"filled at 1 and 4", {0, 0, 0, 1, 0, 0, 1, 0}, 4},
      {"negative weight fills", {0, 0, -0.25f, 0, 0, 0, 0, 0}, 0},
      {"NaN is empty", {0, 0.1f, 0, 0, 0, nan, 0, 0}, -1},
      {"negative zero is empty", {0, 0, 2.0f, 0, 0, 0, -0.0f, 0}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(top_of(c.weights), c.top) << c.what;
}

// A 4 x 5 grid of tops: corners take 4 entries, edges 6, inner columns 9; outside positions are skipped.
TEST(CellularColumnScan, NeighbourhoodMaximaAtCornersEdgesAndInside) {
  constexpr std::int32_t columns = 5, rows = 4;
  const std::vector<std::int32_t> tops = {
      -3, -3, 7,  -3, -3,  //
      -3, -3, -3, -3, 2,   //
      9,  -3, -3, -3, -3,  //
      -3, -3, -3, 4,  -3,
  };
  const std::vector<std::int32_t> expected = {
      -3, 7, 7, 7, 2,  //
      9,  9, 7, 7, 2,  //
      9,  9, 4, 4, 4,  //
      9,  9, 4, 4, 4,
  };
  for (std::int32_t r = 0; r < rows; ++r)
    for (std::int32_t c = 0; c < columns; ++c)
      EXPECT_EQ(column_top_max_of(tops.data(), columns, rows, r, c), expected[r * columns + c]) << r << ", " << c;
}

}  // namespace
}  // namespace cellular3d

/*
 * Checks grid_memory_estimate against byte counts worked out by hand. The count is width times
 * height cells at numerator/denominator bytes each, rounded down. A zero or negative side gives 0,
 * and a count past the 64-bit range gives the largest uint64_t instead of a wrapped value.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "frame/memory_estimate.hpp"

namespace {

constexpr std::int32_t most = std::numeric_limits<std::int32_t>::max();
// The expected result once the exact count exceeds 2^64 − 1, as (2^31 − 1)² × 5 ≈ 2.3 × 10^19
// does.
constexpr std::uint64_t saturated = std::numeric_limits<std::uint64_t>::max();

// Against the exact product, worked out by hand where it passes 64 bits.
TEST(GridMemoryEstimate, RoundsDownAndSaturatesInsteadOfWrapping) {
  const struct {
    const char* what;
    std::int32_t width, height;
    std::uint64_t numerator, denominator, bytes;
  } cases[] = {
      {"no columns", 0, 5, 20, 1, 0},
      {"negative rows count as none", 5, -3, 20, 1, 0},
      {"both negative", -4, -4, 20, 1, 0},
      {"whole bytes per cell", 7, 3, 20, 1, 420},
      {"a third of a byte left over", 1, 1, 64, 3, 21},
      {"two thirds left over", 2, 1, 64, 3, 42},
      {"thirds that add up", 3, 1, 64, 3, 64},
      {"largest grid, one byte per cell", most, most, 1, 1, 4611686014132420609u},
      {"largest grid, four bytes per cell: just fits", most, most, 4, 1, 18446744056529682436u},
      {"largest grid, five bytes per cell", most, most, 5, 1, saturated},
      // (2^31 - 1) x 402653184 x 64 passes 2^64; divided by 3 it is 2^64 - 2^33.
      {"thirds past the top of the product, not of the result", most, 402653184, 64, 3, 18446744065119617024u},
      {"thirds past the top of the result", most, 402653185, 64, 3, saturated},
  };
  for (const auto& c : cases) {
    // Names the failing case in gtest's output.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(grid_memory_estimate(c.width, c.height, c.numerator, c.denominator), c.bytes);
  }
}

}  // namespace

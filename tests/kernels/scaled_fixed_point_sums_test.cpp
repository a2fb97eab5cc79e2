// Scaled fixed-point sums: the unit a bound and a term count give, and conversions within it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "kernels/scaled_fixed_point_sums.hpp"

namespace {

using kernels::fixed_point_scale;

// The largest sum the unit allows, every term at the bound, stays within 62 bits, and for up to 2^31 terms the unit
// is no coarser than 2^-31 of the power of two above the bound.
TEST(ScaledFixedPointSumsTest, TheUnitKeepsEverySumWithin62BitsAndFinerThanFloatRounding) {
  struct unit_case {
    float bound;
    std::uint64_t terms;
  } const cases[] = {{1.0f, 1},         {0.75f, 1000},         {3e5f, 1u << 20}, {1e-30f, 7},
                     {3e38f, 1u << 31}, {0x1p-126f, 1u << 10}, {1.0f, 0}};
  for (const unit_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bound << " x " << c.terms);
    const fixed_point_scale scale = fixed_point_scale::for_terms(c.bound, c.terms);
    EXPECT_EQ(scale.to_units * scale.from_units, 1.0);
    const double largest_sum = static_cast<double>(scale.units_of(c.bound)) * static_cast<double>(c.terms);
    EXPECT_LE(largest_sum, 0x1p62);
    if (c.terms <= (1u << 31)) EXPECT_LE(scale.from_units, 2.0 * c.bound * 0x1p-31);
  }
}

TEST(ScaledFixedPointSumsTest, ConversionTruncatesTowardZeroAndSaturates) {
  const fixed_point_scale scale = fixed_point_scale::for_terms(2.0f, 1u << 10);  // 2^50 units per 1
  EXPECT_EQ(scale.units_of(1.0f), std::int64_t{1} << 50);
  EXPECT_EQ(scale.units_of(-0.5f), -(std::int64_t{1} << 49));
  EXPECT_EQ(scale.units_of(0x1p-51f), 0);
  EXPECT_EQ(scale.units_of(-0x1p-51f), 0);
  EXPECT_EQ(scale.units_of(std::numeric_limits<float>::infinity()), std::int64_t{1} << 62);
  EXPECT_EQ(scale.units_of(-std::numeric_limits<float>::infinity()), -(std::int64_t{1} << 62));
  EXPECT_EQ(scale.value_of(scale.units_of(1.75f)), 1.75f);
}

}  // namespace

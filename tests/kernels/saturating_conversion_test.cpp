// Floats to signed and unsigned 32-bit integers at the edges: NaN, infinities, signed zeros and values just inside
// and beyond the range.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "kernels/saturating_conversion.hpp"
#include "simd/lane_vectors.hpp"

namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();
constexpr std::int32_t highest = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
constexpr std::uint32_t unsigned_highest = std::numeric_limits<std::uint32_t>::max();
// The largest floats below 2^31 and 2^32.
constexpr float below_two_to_31 = 2147483520.0f;
constexpr float below_two_to_32 = 4294967040.0f;

TEST(SaturatingConversionTest, TruncatesTowardZeroAndSaturatesAtBothEnds) {
  struct conversion_case {
    float value;
    std::int32_t truncated;
    std::int32_t count;  // ceil, at least 0
    std::uint32_t unsigned_truncated;
  } const cases[] = {
      {nan, 0, 0, 0},
      {-nan, 0, 0, 0},
      {infinity, highest, highest, unsigned_highest},
      {-infinity, lowest, 0, 0},
      {0.0f, 0, 0, 0},
      {-0.0f, 0, 0, 0},
      {0x1p-149f, 0, 1, 0},  // the smallest subnormal counts one run
      {-0.5f, 0, 0, 0},
      {0.5f, 0, 1, 0},
      {1.0f, 1, 1, 1},
      {2.25f, 2, 3, 2},
      {-2.75f, -2, 0, 0},
      {below_two_to_31, 2147483520, 2147483520, 2147483520u},
      {2147483648.0f, highest, highest, 2147483648u},
      {-2147483648.0f, lowest, 0, 0},
      {-below_two_to_31, -2147483520, 0, 0},
      {3e38f, highest, highest, unsigned_highest},
      {-3e38f, lowest, 0, 0},
      {below_two_to_32, highest, highest, 4294967040u},
      {4294967296.0f, highest, highest, unsigned_highest},
  };
  for (const conversion_case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(kernels::saturating_int32(c.value), c.truncated);
    EXPECT_EQ(kernels::whole_count(c.value), c.count);
    EXPECT_EQ(kernels::saturating_uint32(c.value), c.unsigned_truncated);
  }
}

// Positions to slots of an axis: truncated, clamped into [0, count - 1], NaN to the first slot.
TEST(SaturatingConversionTest, PositionsLandInASlotOfTheAxis) {
  struct index_case {
    float value;
    std::uint32_t index;
  } const cases[] = {
      {nan, 0},  {-infinity, 0}, {-1.5f, 0}, {-0.0f, 0}, {0.99f, 0},
      {1.0f, 1}, {9.999f, 9},    {10.0f, 9}, {1e20f, 9}, {infinity, 9},
  };
  for (const index_case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(kernels::saturating_index(c.value, 10), c.index);
  }
  EXPECT_EQ(kernels::saturating_index(below_two_to_31, 4294967295u), 2147483520u);
  EXPECT_EQ(kernels::saturating_index(5.0f, 1), 0u);
}

// Around the last slot of axes whose last slot a float cannot hold, and beyond the 32-bit signed range: the slot
// axis, one position or eight at a time, gives the slot of the saturated truncation, clamped.
TEST(SaturatingConversionTest, SlotAxisAgreesWithTheClampedTruncationAtLargeCounts) {
  for (const std::uint32_t count :
       {1u, 2u, 10u, 1u << 24, (1u << 24) + 1, (1u << 24) + 2, (1u << 24) + 3, (1u << 25) + 5, 2147483520u, 2147483647u,
        2147483648u, 2147483649u, unsigned_highest}) {
    const kernels::slot_axis axis(count);
    for (const float near : {static_cast<float>(count - 1), static_cast<float>(count)})
      for (const float v :
           {std::nextafter(near, -infinity), near, std::nextafter(near, infinity), nan, -1.0f, 0.5f, infinity}) {
        SCOPED_TRACE(::testing::Message() << "count " << count << ", position " << v);
        const std::uint32_t expected = kernels::saturating_index(v, count);
        EXPECT_EQ(axis(v), expected);
        const simd::int8 lanes = axis(simd::float8(v));
        for (int lane = 0; lane < 8; ++lane) EXPECT_EQ(static_cast<std::uint32_t>(lanes[lane]), expected);
      }
  }
}

}  // namespace

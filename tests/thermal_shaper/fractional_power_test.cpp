/*
 * Tests pow_fraction, a float power for fractional exponents, against std::pow done in double and
 * rounded to float, over sampled positive finite inputs and its special values. Errors are counted
 * in representable floats between the bit patterns. A last test checks slope_response from the
 * shaping pass against the same formula built on std::pow in float.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "thermal_shaper/fractional_power.hpp"
#include "thermal_shaper/shaping_pass.hpp"

namespace {

using thermal_shaper::pow_fraction;

// Distance in representable floats; both values finite and not negative.
std::int64_t ulps_apart(float a, float b) {
  // Positive finite floats order like their bit patterns, so the integer difference counts the
  // floats between them; 1.0f and the next float up are 1 apart.
  return std::llabs(static_cast<std::int64_t>(std::bit_cast<std::uint32_t>(a)) -
                    static_cast<std::int64_t>(std::bit_cast<std::uint32_t>(b)));
}

float correctly_rounded_pow(float x, float y) { return static_cast<float>(std::pow(double{x}, double{y})); }

// Every binade from the smallest subnormal to the largest float, with many mantissas in each.
TEST(FractionalPower, WithinTwoUlpsOfTheCorrectlyRoundedPower) {
  for (const float y : {0.7071f, 0.25f, 0.5f, 0.999f}) {
    SCOPED_TRACE(y);
    std::int64_t worst = 0;
    float worst_x = 0;
    // Starting at pattern 1 (the smallest subnormal) and stopping before 0x7f800000 (infinity)
    // covers every finite positive binade; a step of 997 visits about 8400 of each binade's 2^23
    // mantissas.
    for (std::uint32_t bits = 1; bits < 0x7f800000u; bits += 997) {
      const float x = std::bit_cast<float>(bits);
      const std::int64_t error = ulps_apart(pow_fraction(x, y), correctly_rounded_pow(x, y));
      if (error > worst) {
        worst = error;
        worst_x = x;
      }
    }
    EXPECT_LE(worst, 2) << "at x = " << worst_x;
  }
}

TEST(FractionalPower, ZeroInfinityAndNanGiveThemselves) {
  constexpr float infinity = std::numeric_limits<float>::infinity();
  // The result is compared as bits, so it must be +0 and not -0.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(pow_fraction(0.0f, 0.7071f)), 0u);
  EXPECT_EQ(pow_fraction(infinity, 0.7071f), infinity);
  EXPECT_TRUE(std::isnan(pow_fraction(std::numeric_limits<float>::quiet_NaN(), 0.7071f)));
  EXPECT_EQ(pow_fraction(1.0f, 0.7071f), 1.0f);
}

// The pass kernel's use: its slope response, 1 - 1 / (1 + (0.1 G)^0.7071), against the same with powf.
TEST(FractionalPower, SlopeResponseWithinOneUnitOfPowf) {
  float worst = 0;
  for (std::uint32_t bits = 1; bits < 0x7f800000u; bits += 4099) {
    const float slope = std::bit_cast<float>(bits);
    const float q = std::pow(0.1f * slope, 0.7071f);
    const float reference = 1.0f - 1.0f / (q + 1.0f);
    worst = std::max(worst, std::fabs(thermal_shaper::slope_response(slope) - reference));
  }
  // 0x1p-23 is the float spacing just above 1; the response stays between 0 and 1 because q is
  // never negative.
  EXPECT_LE(worst, 0x1p-23f);
}

}  // namespace

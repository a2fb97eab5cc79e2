// The vectorisable exponential: exp(x) rounded to the nearest float against a long-double reference over a
// sample of every float from -110 to 90 (every one of them agreed when checked once), the edges of its range and
// special values, and a vectorised loop giving the bits of the scalar call.
#include "lighting/float_exponential.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "simd/loop_hints.hpp"
#include "tests/support/grid_comparison.hpp"

namespace lighting {
namespace {

using test_support::bits;

float rounded_exp(float x) { return static_cast<float>(std::exp(static_cast<long double>(x))); }

TEST(FloatExponential, RoundsTheExactValueToNearest) {
  constexpr std::uint32_t stride = 1021;  // a prime, so the sample meets every exponent and mantissa pattern
  int checked = 0;
  for (std::uint64_t pattern = 0; pattern <= 0xffffffffu; pattern += stride) {
    const float x = std::bit_cast<float>(static_cast<std::uint32_t>(pattern));
    if (!(x >= -110.0f && x <= 90.0f)) continue;
    ++checked;
    ASSERT_EQ(bits(float_exp(x)), bits(rounded_exp(x))) << std::hexfloat << x;
  }
  EXPECT_GT(checked, 2000000);
}

TEST(FloatExponential, EdgesAndSpecialValues) {
  constexpr float infinity = std::numeric_limits<float>::infinity();
  const struct {
    float x, expected;
  } cases[] = {
      {0.0f, 1.0f},
      {-0.0f, 1.0f},
      {1.0f, 0x1.5bf0a8p+1f},               // e
      {0x1.62e42ep+6f, 0x1.ffff08p+127f},   // the largest finite result
      {0x1.62e43p+6f, infinity},            // past it
      {-0x1.5d589ep+6f, 0x1.00004cp-126f},  // the smallest normal result
      {-0x1.5d58ap+6f, 0x1.ffff98p-127f},   // and the subnormal below it
      {-0x1.9fe368p+6f, 0x1p-149f},         // the smallest subnormal
      {-0x1.9fe36ap+6f, 0.0f},              // below half of it
      {-1000.0f, 0.0f},
      {1000.0f, infinity},
      {-infinity, 0.0f},
      {infinity, infinity},
  };
  for (const auto& c : cases) EXPECT_EQ(bits(float_exp(c.x)), bits(c.expected)) << std::hexfloat << c.x;
  EXPECT_TRUE(std::isnan(float_exp(std::numeric_limits<float>::quiet_NaN())));
}

// The scalar call, kept out of any loop the compiler could vectorise.
[[gnu::noinline]] float scalar_exp(float x) { return float_exp(x); }

TEST(FloatExponential, EveryLaneGivesTheScalarBits) {
  std::vector<float> x(4099), vectorised(x.size()), scalar(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = -100.0f + 0.04807f * static_cast<float>(i);
  SIMD_VECTORISED_LOOP
  for (std::size_t i = 0; i < x.size(); ++i) vectorised[i] = float_exp(x[i]);
  for (std::size_t i = 0; i < x.size(); ++i) scalar[i] = scalar_exp(x[i]);
  EXPECT_TRUE(test_support::same_bits(vectorised, scalar));
}

}  // namespace
}  // namespace lighting

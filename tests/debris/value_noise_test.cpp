// Value noise: the hash's reference values and range, the noise's reference values, its range and its lattice
// values.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "debris/value_noise.hpp"

namespace debris {
namespace {

// These pin the exact bit patterns of the two hash constants, so any change to them fails here
// first.
TEST(DebrisValueNoise, TheHashConstantsKeepTheirBits) {
  EXPECT_EQ(std::bit_cast<std::uint32_t>(lattice_hash_scale), 0x3DD32618u);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(lattice_hash_offset), 0x420551ECu);
}

TEST(DebrisValueNoise, KnownHashesAndNoises) {
  // At the origin the hash is exactly zero, not merely close to it.
  EXPECT_EQ(lattice_hash(0.0f, 0.0f), 0.0f);
  const struct {
    float x, y;
    double hash, noise;
  } cases[] = {
      {1.0f, 0.0f, 0.8986, 2 * 0.8986 - 1},
      {0.0f, 1.0f, 0.9709, 2 * 0.9709 - 1},
      {1.0f, 1.0f, 0.1525, 2 * 0.1525 - 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y);
    EXPECT_NEAR(lattice_hash(c.x, c.y), c.hash, 5e-5);
    // At a lattice point the noise is 2 * hash - 1; at (1, 0) that is 2 * 0.8986 - 1 = 0.7972.
    EXPECT_NEAR(value_noise(c.x, c.y), c.noise, 1e-4) << "on the lattice the noise is the corner's hash";
  }
  EXPECT_NEAR(value_noise(0.5f, 0.5f), 0.0110, 5e-5);
  EXPECT_NEAR(value_noise(0.25f, 0.75f), 0.6082, 5e-5);
}

TEST(DebrisValueNoise, HashesLieInTheUnitIntervalAndNoisesInMinusOneToOne) {
  // x runs from about -111 to 111 and y from about -123 to 123, on steps that fall both on and
  // between lattice points.
  for (int j = -300; j <= 300; j += 7) {
    for (int i = -300; i <= 300; i += 3) {
      const float x = static_cast<float>(i) * 0.37f, y = static_cast<float>(j) * 0.41f;
      // The hash is taken at the floored coordinates, that is, at the lattice corner below and
      // left of the sample.
      const float hash = lattice_hash(std::floor(x), std::floor(y));
      ASSERT_GE(hash, 0.0f) << x << ", " << y;
      ASSERT_LT(hash, 1.0f) << x << ", " << y;
      const float noise = value_noise(x, y);
      ASSERT_GE(noise, -1.0f) << x << ", " << y;
      ASSERT_LE(noise, 1.0f) << x << ", " << y;
    }
  }
}

}  // namespace
}  // namespace debris

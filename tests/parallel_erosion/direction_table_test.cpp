// The seeded direction table: a permutation of 32 evenly spaced unit vectors, reproducible from the seed.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "erosion_test_support.hpp"
#include "frame/seeded_shuffle.hpp"

namespace parallel_erosion {
namespace {

// MT19937 from its published definition, independent of the standard library's.
class reference_mt19937 {
 public:
  explicit reference_mt19937(std::uint32_t seed) {
    state_[0] = seed;
    for (std::uint32_t i = 1; i < 624; ++i) state_[i] = 1812433253u * (state_[i - 1] ^ (state_[i - 1] >> 30)) + i;
  }
  std::uint32_t next() {
    if (index_ == 624) twist();
    std::uint32_t y = state_[index_++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    return y ^ (y >> 18);
  }

 private:
  void twist() {
    for (std::uint32_t i = 0; i < 624; ++i) {
      const std::uint32_t y = (state_[i] & 0x80000000u) | (state_[(i + 1) % 624] & 0x7fffffffu);
      state_[i] = state_[(i + 397) % 624] ^ (y >> 1) ^ ((y & 1u) != 0 ? 0x9908b0dfu : 0u);
    }
    index_ = 0;
  }
  std::array<std::uint32_t, 624> state_{};
  std::uint32_t index_ = 624;
};

// The order of the indices 0..31 after the shuffle, drawn with the reference generator.
std::vector<int> reference_order(std::uint32_t seed) {
  reference_mt19937 generator(seed);
  std::vector<int> order(32);
  for (int i = 0; i < 32; ++i) order[i] = i;
  for (std::uint32_t t = 1; t < 32; ++t) {
    const std::uint32_t m = t + 1;
    std::uint32_t v = generator.next();
    while (!(v / m < 0xFFFFFFFFu / m || 0xFFFFFFFFu % m == m - 1)) v = generator.next();
    const std::uint32_t k = v % m;
    if (k != t) std::swap(order[t], order[k]);
  }
  return order;
}

TEST(SeededShuffleTest, MatchesTheReferenceGeneratorAndItsIndexRule) {
  for (const std::uint32_t seed : {0u, 1u, 5489u, 123456789u, 4294967295u}) {
    SCOPED_TRACE(seed);
    std::vector<int> order(32);
    for (int i = 0; i < 32; ++i) order[i] = i;
    seeded_shuffle(std::span(order), seed);
    EXPECT_EQ(order, reference_order(seed));
  }
  // The reference generator itself: the 10000th output for the default seed is a published check value.
  reference_mt19937 generator(5489u);
  for (int i = 1; i < 10000; ++i) generator.next();
  EXPECT_EQ(generator.next(), 4123659995u);
}

class DirectionTableTest : public erosion_test::erosion_fixture {};

TEST_F(DirectionTableTest, HoldsTheShuffledUnitDirectionsOfTheSeed) {
  for (const std::int32_t seed : {0, 7, -1}) {
    SCOPED_TRACE(seed);
    const std::vector<sycl::vec<float, 2>> table = erosion_test::direction_table(seed);
    const std::vector<int> order = reference_order(static_cast<std::uint32_t>(seed));
    ASSERT_EQ(table.size(), 32u);
    for (int i = 0; i < 32; ++i) {
      const float angle = (1.0f / 32.0f) * (6.2831855f * static_cast<float>(order[i]));
      EXPECT_EQ(table[i].x(), std::cos(angle)) << i;
      EXPECT_EQ(table[i].y(), std::sin(angle)) << i;
      EXPECT_NEAR(std::hypot(table[i].x(), table[i].y()), 1.0f, 1e-6f);
    }
  }
  EXPECT_NE(reference_order(7), reference_order(8));
}

}  // namespace
}  // namespace parallel_erosion

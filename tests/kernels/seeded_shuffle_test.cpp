// The seeded shuffle: the same order from a seed with every standard library.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <vector>

#include "kernels/seeded_shuffle.hpp"
#include "reference_shuffle.hpp"

namespace {

using kernels_test::reference_mt19937;
using kernels_test::reference_order;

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

}  // namespace

// The seeded direction table: a permutation of 32 evenly spaced unit vectors, reproducible from the seed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "erosion_test_support.hpp"
#include "tests/kernels/reference_shuffle.hpp"

namespace parallel_erosion {
namespace {

using kernels_test::reference_order;

class DirectionTableTest : public erosion_test::erosion_fixture {};

TEST_F(DirectionTableTest, HoldsTheShuffledUnitDirectionsOfTheSeed) {
  // reference_order takes the seed unsigned, so -1 checks the wrap to 4294967295.
  for (const std::int32_t seed : {0, 7, -1}) {
    SCOPED_TRACE(seed);
    const std::vector<sycl::vec<float, 2>> table = erosion_test::direction_table(seed);
    const std::vector<int> order = reference_order(static_cast<std::uint32_t>(seed));
    ASSERT_EQ(table.size(), 32u);
    for (int i = 0; i < 32; ++i) {
      // The angle is order[i] thirty-seconds of a full turn. It is built with the same float
      // constant and order of operations as the table, since the checks compare bits exactly.
      const float angle = (1.0f / 32.0f) * (6.2831855f * static_cast<float>(order[i]));
      EXPECT_EQ(table[i].x(), std::cos(angle)) << i;
      EXPECT_EQ(table[i].y(), std::sin(angle)) << i;
      EXPECT_NEAR(std::hypot(table[i].x(), table[i].y()), 1.0f, 1e-6f);
    }
  }
  // Neighbouring seeds must give different orders.
  EXPECT_NE(reference_order(7), reference_order(8));
}

}  // namespace
}  // namespace parallel_erosion

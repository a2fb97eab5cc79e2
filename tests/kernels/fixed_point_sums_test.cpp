// Fixed-point sums: the conversion, the saturating sum, and the atomic add that work-items share.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include <sycl/sycl.hpp>

#include "kernels/fixed_point_sums.hpp"
#include "tests/support/runtime_fixture.hpp"

namespace {

using kernels::saturating_add;
using kernels::to_fixed_point;

TEST(FixedPointSumsTest, ConversionTruncatesAndSaturates) {
  // 8388608 is 2^23, so one unit is 2^-23 and an int32 covers values in [-256, 256); 300 and -300
  // lie beyond that range and saturate.
  EXPECT_EQ(to_fixed_point(1.0f), 8388608);
  EXPECT_EQ(to_fixed_point(-1.5f), -12582912);
  EXPECT_EQ(to_fixed_point(0x1p-24f), 0);  // half a unit truncates toward zero
  EXPECT_EQ(to_fixed_point(-0x1p-24f), 0);
  EXPECT_EQ(to_fixed_point(300.0f), INT32_MAX);
  EXPECT_EQ(to_fixed_point(-300.0f), INT32_MIN);
  EXPECT_EQ(to_fixed_point(NAN), 0);
  // 0.75 is exactly 6291456 units, so scaling the units back must return it unchanged.
  EXPECT_EQ(static_cast<float>(to_fixed_point(0.75f)) * kernels::fixed_point_unit, 0.75f);
  EXPECT_EQ(saturating_add(INT32_MAX - 1, 5), INT32_MAX);
  EXPECT_EQ(saturating_add(INT32_MIN + 1, -5), INT32_MIN);
  EXPECT_EQ(saturating_add(-7, 5), -2);
}

class AtomicFixedPointSumTest : public test_support::runtime_test {};

TEST_F(AtomicFixedPointSumTest, WorkItemsAddingToOneSumLoseNoTermAndSaturate) {
  sycl::queue queue{test_support::host_device()};
  struct sum_case {
    std::int32_t term;
    std::int32_t expected;  // of 4096 terms
  } const cases[] = {{3, 3 * 4096}, {-5, -5 * 4096}, {1 << 20, INT32_MAX}, {-(1 << 20), INT32_MIN}};
  for (const sum_case& c : cases) {
    SCOPED_TRACE(c.term);
    std::int32_t sums[2] = {0, 0};  // the first starts at 0, as the add expects; the second does not
    {
      // The buffer writes its contents back into sums only when it is destroyed at the end of this
      // block, so the checks below must come after the block closes.
      sycl::buffer<std::int32_t, 1> buffer(sums, sycl::range<1>(2));
      queue.submit([&](sycl::handler& cgh) {
        const sycl::accessor cells{buffer, cgh, sycl::read_write};
        const std::int32_t term = c.term;
        // This task seeds cells[1] with the term. The next submission's read_write accessor on the
        // same buffer orders its kernel after this one.
        cgh.single_task([=] { cells[1] = term; });
      });
      queue.submit([&](sycl::handler& cgh) {
        const sycl::accessor cells{buffer, cgh, sycl::read_write};
        const std::int32_t term = c.term;
        // 4096 work-items add concurrently to both cells. For 1 << 20, the total is 2^20 * 4096 =
        // 2^32, past INT32_MAX, so that case exercises saturation under contention.
        cgh.parallel_for(sycl::range<1>(4096), [=](sycl::id<1>) {
          kernels::add_saturating(cells[0], term);
          kernels::add_saturating(cells[1], term);
        });
      });
    }
    EXPECT_EQ(sums[0], c.expected);
    // cells[1] ends with 4097 terms: the seed plus 4096 adds. For a term of 3 that is 12291. Once
    // a sum has saturated, a further term of the same sign leaves it at the limit.
    EXPECT_EQ(sums[1], saturating_add(c.expected, c.term));
  }
}

}  // namespace

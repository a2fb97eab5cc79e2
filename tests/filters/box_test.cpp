/*
 * Checks box resampling on a host queue and on a simulated GPU queue. upsample_box turns each cell
 * into a 2 x 2 block. make_downsampled_box averages each whole 2 x 2 block and drops an odd last
 * row or column. Each result must match an expected grid built on the host, bit for bit, and must
 * have no host array. Further tests cover box_mean on sums past the float range, a
 * double-then-halve round trip that must give back every bit, and an absent grid, which passes
 * through both steps as the same object.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include <sycl/sycl.hpp>

#include "resampling/box.hpp"
#include "tests/support/device_contents.hpp"
#include "tests/support/grid_comparison.hpp"
#include "tests/support/runtime_fixture.hpp"
#include "tests/support/simulated_devices.hpp"
#include "tests/support/terrains.hpp"

namespace {

using namespace test_support;

struct shape {
  std::size_t h, w;
};

std::string name_of(const shape& s) { return std::to_string(s.h) + " x " + std::to_string(s.w); }

// Each test runs on both the host queue and the simulated GPU queue.
class BoxTest : public runtime_test {
 protected:
  simulated_device gpu{usable_device("Sim GPU")};
  sycl::queue cpu_q{host_device()};
  sycl::queue gpu_q{gpu.device()};
};

TEST_F(BoxTest, UpsampleRepeatsEveryCellOverTwoByTwo) {
  const shape shapes[] = {{3, 5}, {1, 1}, {4, 4}, {7, 2}, {1, 6}};
  std::uint64_t seed = 10;
  for (const shape& s : shapes) {
    SCOPED_TRACE(name_of(s));
    // Each shape gets its own seed, so no two shapes share source values.
    std::vector<float> source = irregular_values(s.h * s.w, seed++);
    const std::size_t out_h = 2 * s.h, out_w = 2 * s.w;
    std::vector<float> expected(out_h * out_w);
    for (std::size_t y = 0; y < out_h; ++y)
      for (std::size_t x = 0; x < out_w; ++x) expected[y * out_w + x] = source[(y / 2) * s.w + x / 2];
    for (sycl::queue* q : {&cpu_q, &gpu_q}) {
      SCOPED_TRACE(q == &gpu_q ? "simulated GPU" : "host device");
      usm_ptr<float, 2> in(sycl::range<2>(s.h, s.w), *q, source.data(), false, true);
      const usm_ptr<float, 2> out = resampling::upsample_box(in);
      EXPECT_EQ(out->range, sycl::range<2>(out_h, out_w));
      EXPECT_EQ(out->host, nullptr) << "the doubled grid must not be copied into anyone's array";
      EXPECT_TRUE(same_bits(contents_of(out), expected, out_w));
    }
  }
}

TEST_F(BoxTest, DownsampleAveragesEveryTwoByTwoBlock) {
  const shape shapes[] = {{4, 4}, {5, 7}, {6, 10}, {2, 2}, {64, 33}, {3, 2}, {1, 9}, {9, 1}};
  std::uint64_t seed = 20;
  for (const shape& s : shapes) {
    SCOPED_TRACE(name_of(s));
    std::vector<float> source = irregular_values(s.h * s.w, seed++);
    // Odd sizes round down, so 5 x 7 gives 2 x 3 and drops the last row and column, while 1 x 9
    // gives an empty 0 x 4 grid.
    const std::size_t out_h = s.h / 2, out_w = s.w / 2;
    std::vector<float> expected(out_h * out_w);
    for (std::size_t y = 0; y < out_h; ++y)
      for (std::size_t x = 0; x < out_w; ++x) {
        const std::size_t i = 2 * y * s.w + 2 * x;
        // The sum is built in one fixed order because same_bits compares exact bits and float
        // addition is not associative.
        float sum = source[i + 1] + source[i];
        sum += source[i + s.w];
        sum += source[i + s.w + 1];
        expected[y * out_w + x] = sum * 0.25f;
      }
    for (sycl::queue* q : {&cpu_q, &gpu_q}) {
      SCOPED_TRACE(q == &gpu_q ? "simulated GPU" : "host device");
      usm_ptr<float, 2> in(sycl::range<2>(s.h, s.w), *q, source.data(), false, true);
      const usm_ptr<float, 2> out = resampling::make_downsampled_box(in);
      EXPECT_EQ(out->range, sycl::range<2>(out_h, out_w));
      EXPECT_EQ(out->host, nullptr) << "the halved grid must not be copied into anyone's array";
      EXPECT_TRUE(same_bits(contents_of(out), expected, out_w));
    }
  }
}

// Blocks whose sum leaves the float range average their quarters instead: the mean stays between the block's least
// and greatest value, and blocks that hold an infinity or NaN keep it.
TEST(BoxMeanTest, SumsPastTheFloatRangeAverageTheirQuarters) {
  // Four times 1.2e38 is 4.8e38, past the float maximum of about 3.4e38, so these blocks cannot be
  // summed directly.
  constexpr float big = 1.2e38f, inf = std::numeric_limits<float>::infinity();
  struct mean_case {
    float a, b, c, d, mean;
  } const cases[] = {{big, big, big, big, big},      {-big, -big, -big, -big, -big}, {big, big, big, 0.0f, 0.75f * big},
                     {1.0f, 2.0f, 3.0f, 4.0f, 2.5f}, {inf, 1.0f, 1.0f, 1.0f, inf},   {-inf, big, big, big, -inf}};
  for (const mean_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.c << " " << c.d);
    EXPECT_EQ(resampling::box_mean(c.a, c.b, c.c, c.d), c.mean);
  }
  // A block holding both infinities has no mean, so the result is NaN.
  EXPECT_TRUE(std::isnan(resampling::box_mean(inf, -inf, 0.0f, 0.0f)));
}

// Four equal values sum to four times the value exactly, and a quarter of that is exact: doubling and halving
// give back every bit, for every value whose fourfold does not overflow.
TEST_F(BoxTest, UpsampleThenDownsampleGivesTheGridBack) {
  // A quarter of the float maximum is the largest value whose fourfold still fits.
  const float largest = std::numeric_limits<float>::max() / 4;
  std::vector<float> source = irregular_values(9 * 13, 30, 1.0e30f);
  const float edge_values[] = {0.0f,
                               -0.0f,
                               std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::denorm_min(),
                               -3 * std::numeric_limits<float>::denorm_min(),
                               std::numeric_limits<float>::min(),
                               largest,
                               -largest,
                               0.1f};
  // The edge values go into cells 0, 11, 22 and so on up to 99, inside the 117-cell grid.
  for (std::size_t i = 0; i < std::size(edge_values); ++i) source[i * 11] = edge_values[i];
  for (sycl::queue* q : {&cpu_q, &gpu_q}) {
    SCOPED_TRACE(q == &gpu_q ? "simulated GPU" : "host device");
    usm_ptr<float, 2> in(sycl::range<2>(9, 13), *q, source.data(), false, false);
    usm_ptr<float, 2> doubled = resampling::upsample_box(in);
    const usm_ptr<float, 2> back = resampling::make_downsampled_box(doubled);
    EXPECT_EQ(back->range, sycl::range<2>(9, 13));
    // Infinities, signed zeros and subnormals must all come back with their bits unchanged.
    EXPECT_TRUE(same_bits(contents_of(back), source, 13));
  }
}

// An absent optional grid (null data) stays absent through either step.
TEST_F(BoxTest, AbsentGridPassesThroughAsItself) {
  for (sycl::queue* q : {&cpu_q, &gpu_q}) {
    usm_ptr<float, 2> absent(sycl::range<2>(6, 4), *q, nullptr, false, false);
    ASSERT_EQ(absent->data, nullptr);
    // The step must return the very same object, compared by pointer, not a new empty grid.
    EXPECT_EQ(resampling::upsample_box(absent).operator->(), absent.operator->());
    EXPECT_EQ(resampling::make_downsampled_box(absent).operator->(), absent.operator->());
  }
}

}  // namespace

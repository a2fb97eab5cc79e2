// The edge-clamped bilinear reading: which samples a coordinate blends, planes reproduced inside and extrapolated
// in the half cell before the first sample, edge values beyond, vectors read as their components are, and eight
// points at once read as one at a time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <sycl/sycl.hpp>

#include "kernels/edge_clamped_bilinear.hpp"
#include "simd/lane_vectors.hpp"
#include "tests/support/grid_comparison.hpp"

namespace {

using kernels::edge_clamped_bilinear;
using kernels::edge_clamped_samples;
using test_support::bits;

TEST(EdgeClampedBilinearTest, PicksTheSamplesACoordinateBlends) {
  constexpr float infinity = std::numeric_limits<float>::infinity();
  const struct {
    float coordinate;
    std::int64_t count;
    std::int64_t first, second;
    float fraction;
  } cases[] = {
      {0.2f, 3, 0, 1, 0.2f},   {1.5f, 3, 1, 2, 0.5f},         {-0.3f, 3, 0, 1, -0.3f}, {-0.7f, 3, 0, 1, -0.7f},
      {-1.0f, 3, 0, 0, -1.0f}, {-5.5f, 3, 0, 0, -5.5f},       {2.0f, 3, 2, 2, 0.0f},   {2.75f, 3, 2, 2, 0.75f},
      {7.25f, 3, 2, 2, 5.25f}, {0.5f, 1, 0, 0, 0.5f},         {-0.5f, 1, 0, 0, -0.5f}, {3e9f, 4, 3, 3, 3e9f - 3.0f},
      {-3e9f, 4, 0, 0, -3e9f}, {infinity, 4, 3, 3, infinity},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.coordinate << " over " << c.count);
    const kernels::edge_clamped_pair pair = edge_clamped_samples(c.coordinate, c.count);
    EXPECT_EQ(pair.first, c.first);
    EXPECT_EQ(pair.second, c.second);
    EXPECT_EQ(bits(pair.fraction), bits(c.fraction));
  }
}

// g(c, r) = 3 + 2c - 5r over 4 x 3 samples; quarter positions keep every product exact.
float plane(float u, float v) { return 3.0f + 2.0f * u - 5.0f * v; }

TEST(EdgeClampedBilinearTest, ReproducesAPlaneInsideAndExtrapolatesHalfACellOut) {
  constexpr std::int64_t width = 4, height = 3;
  std::vector<float> grid;
  for (std::int64_t r = 0; r < height; ++r)
    for (std::int64_t c = 0; c < width; ++c) grid.push_back(plane(static_cast<float>(c), static_cast<float>(r)));
  const struct {
    float u, v, expected;
  } cases[] = {
      {0.0f, 0.0f, plane(0, 0)},      {1.25f, 0.5f, plane(1.25f, 0.5f)}, {2.75f, 1.75f, plane(2.75f, 1.75f)},
      {-0.5f, 1.0f, plane(-0.5f, 1)}, {1.0f, -0.75f, plane(1, -0.75f)},  {-0.25f, -0.25f, plane(-0.25f, -0.25f)},
      {5.5f, 1.5f, plane(3, 1.5f)},   {0.5f, 9.0f, plane(0.5f, 2)},      {-1.0f, 0.5f, plane(0, 0.5f)},
      {-3.0f, -2.0f, plane(0, 0)},    {3.0f, 2.0f, plane(3, 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "(" << c.u << ", " << c.v << ")");
    EXPECT_EQ(edge_clamped_bilinear(grid.data(), width, height, c.u, c.v), c.expected);
  }
}

// The value is r0 + fy (r1 - r0) with r0 and r1 the lerps (1 - fx) a + fx b of the two rows, to the bit.
TEST(EdgeClampedBilinearTest, IsALerpOfTwoLerpsInThatOrder) {
  const std::vector<float> grid = {0.1f, 0.7f, -0.3f, 1.9f};
  const float fx = 0.37f, fy = 0.81f;
  const float r0 = (1.0f - fx) * grid[0] + fx * grid[1];
  const float r1 = (1.0f - fx) * grid[2] + fx * grid[3];
  EXPECT_EQ(bits(edge_clamped_bilinear(grid.data(), 2, 2, fx, fy)), bits(r0 + fy * (r1 - r0)));
}

TEST(EdgeClampedBilinearTest, ReadsVectorsAsItsComponents) {
  constexpr std::int64_t width = 3, height = 2;
  std::vector<sycl::vec<float, 3>> vectors;
  std::vector<float> components[3];
  for (int i = 0; i < width * height; ++i) {
    const sycl::vec<float, 3> v(0.1f * i, 1.0f - 0.3f * i, 0.7f * i * i);
    vectors.push_back(v);
    for (int k = 0; k < 3; ++k) components[k].push_back(v[k]);
  }
  for (const auto& [u, v] : {std::pair{0.3f, 0.6f}, std::pair{-0.4f, 1.2f}, std::pair{2.6f, -0.1f}}) {
    const sycl::vec<float, 3> read = edge_clamped_bilinear(vectors.data(), width, height, u, v);
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(bits(read[k]), bits(edge_clamped_bilinear(components[k].data(), width, height, u, v))) << k;
  }
}

// Eight lanes sharing their texel indices between two grids of one size give each lane the bits of the one-point
// form: points inside, in the extrapolated half cell, at and below -1, past the far edges, infinite and NaN.
TEST(EdgeClampedBilinearTest, LanesReadAsOnePointAtATime) {
  constexpr float infinity = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  constexpr std::int32_t width = 5, height = 4;
  std::vector<float> first(width * height), second(first.size());
  for (std::size_t t = 0; t < first.size(); ++t) {
    first[t] = 0.3f * static_cast<float>(t * t % 7) - 1.1f;
    second[t] = 1.7f - 0.45f * static_cast<float>(t);
  }
  const float us[] = {0.3f, -0.4f, -1.0f, -1.5f, 3.99f, 4.0f, 6.5f, infinity, -infinity, nan, 2.5f, 0.0f, -0.0f};
  const float vs[] = {1.2f, -0.6f, 2.99f, 3.0f, 8.0f, nan, -1.0f, -infinity, infinity, 0.5f, -2.0f, 1.0f, 2.2f};
  constexpr std::size_t points = sizeof(us) / sizeof(us[0]);
  for (std::size_t start = 0; start < points; ++start) {
    simd::float8 u, v;
    for (int k = 0; k < 8; ++k) u[k] = us[(start + k) % points], v[k] = vs[(start + 3 * k) % points];
    const kernels::bilinear_corners at =
        kernels::edge_clamped_corners(kernels::edge_clamped_pairs(u, width), edge_clamped_samples(v, height), width);
    const simd::float8 read_first = edge_clamped_bilinear(first.data(), at);
    const simd::float8 read_second = edge_clamped_bilinear(second.data(), at);
    // A NaN's sign and payload depend on the operand order the compiler picks, so a NaN need only meet a NaN.
    const auto expect_same = [](float got, float expected) {
      if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(got)) << got;
      else
        EXPECT_EQ(bits(got), bits(expected));
    };
    for (int k = 0; k < 8; ++k) {
      SCOPED_TRACE(::testing::Message() << "(" << u[k] << ", " << v[k] << ")");
      expect_same(read_first[k], edge_clamped_bilinear(first.data(), width, height, u[k], v[k]));
      expect_same(read_second[k], edge_clamped_bilinear(second.data(), width, height, u[k], v[k]));
    }
  }
}

}  // namespace

// The edge-clamped bilinear reading: which samples a coordinate blends, planes reproduced inside and extrapolated
// in the half cell before the first sample, edge values beyond, and vectors read as their components are.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include <sycl/sycl.hpp>

#include "kernels/edge_clamped_bilinear.hpp"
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
      {0.2f, 3, 0, 1, 0.2f},     {1.5f, 3, 1, 2, 0.5f},     {-0.3f, 3, 0, 1, -0.3f},
      {-0.7f, 3, 0, 1, -0.7f},   {-1.0f, 3, 0, 0, -1.0f},   {-5.5f, 3, 0, 0, -5.5f},
      {2.0f, 3, 2, 2, 0.0f},     {2.75f, 3, 2, 2, 0.75f},   {7.25f, 3, 2, 2, 5.25f},
      {0.5f, 1, 0, 0, 0.5f},     {-0.5f, 1, 0, 0, -0.5f},   {3e9f, 4, 3, 3, 3e9f - 3.0f},
      {-3e9f, 4, 0, 0, -3e9f},   {infinity, 4, 3, 3, infinity},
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
      {0.0f, 0.0f, plane(0, 0)},         {1.25f, 0.5f, plane(1.25f, 0.5f)},  {2.75f, 1.75f, plane(2.75f, 1.75f)},
      {-0.5f, 1.0f, plane(-0.5f, 1)},    {1.0f, -0.75f, plane(1, -0.75f)},   {-0.25f, -0.25f, plane(-0.25f, -0.25f)},
      {5.5f, 1.5f, plane(3, 1.5f)},      {0.5f, 9.0f, plane(0.5f, 2)},       {-1.0f, 0.5f, plane(0, 0.5f)},
      {-3.0f, -2.0f, plane(0, 0)},       {3.0f, 2.0f, plane(3, 2)},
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

}  // namespace

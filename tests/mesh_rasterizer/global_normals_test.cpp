// The heightfield's normals: closed forms on flat grids and ramps, the vertical unit, unit length.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "mesh_rasterizer/global_normals.hpp"
#include "tests/support/frame_fixture.hpp"
#include "tests/support/terrains.hpp"

namespace {

using namespace mesh_rasterizer;

class GlobalNormalsTest : public test_support::frame_fixture {
 protected:
  std::vector<sycl::float3> normals_of(std::vector<float> heights, std::int32_t width, std::int32_t height,
                                       float height_ratio) {
    Parameters params{};
    params.width = width, params.height = height, params.height_ratio = height_ratio;
    std::vector<sycl::float3> result(heights.size());
    {
      usm_ptr<float, 2> grid(sycl::range<2>(height, width), queue, heights.data(), false, true);
      usm_ptr<sycl::float3, 2> normals = compute_global_normals(grid, params);
      queue.memcpy(result.data(), normals->data, result.size() * sizeof(sycl::float3)).wait();
    }
    return result;
  }

  sycl::queue queue = test_support::library_queue();
};

void expect_normal(const sycl::float3& got, float x, float y, float z) {
  EXPECT_EQ(got.x(), x);
  EXPECT_EQ(got.y(), y);
  EXPECT_EQ(got.z(), z);
}

TEST_F(GlobalNormalsTest, FlatGridsPointStraightUp) {
  for (const sycl::float3& n : normals_of(std::vector<float>(7 * 5, 2.5f), 7, 5, 0.3f)) expect_normal(n, 0, 0, 1);
  expect_normal(normals_of({-4.0f}, 1, 1, 0.3f)[0], 0, 0, 1);
}

// h = a X: inside, gx = 32 a; in the first and last columns one side of the difference is the cell itself.
TEST_F(GlobalNormalsTest, ARampLeansAgainstItsRiseHalfAsFarInTheBorderColumns) {
  constexpr std::int32_t width = 9, height = 4;
  constexpr float a = 0.125f, ratio = 0.5f;
  std::vector<float> ramp(width * height);
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = a * static_cast<float>(i % width);
  const std::vector<sycl::float3> got = normals_of(ramp, width, height, ratio);
  const float k = 32.0f / (width * ratio);
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x) {
      SCOPED_TRACE(testing::Message() << "cell " << x << ", " << y);
      const float gx = (x == 0 || x == width - 1) ? 16.0f * a : 32.0f * a;
      const float length = std::sqrt(gx * gx + k * k);
      const sycl::float3& n = got[y * width + x];
      EXPECT_FLOAT_EQ(n.x(), -gx / length);
      EXPECT_EQ(n.y(), 0.0f);
      EXPECT_FLOAT_EQ(n.z(), k / length);
    }
}

TEST_F(GlobalNormalsTest, DoublingTheHeightRatioHalvesTheVerticalComponent) {
  EXPECT_EQ(normal_z_of(100, 0.5f), 0.5f * normal_z_of(100, 0.25f));
  std::vector<float> rows(3 * 6);
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = 0.5f * static_cast<float>(i / 3);  // rising to larger Y
  const sycl::float3 gentle = normals_of(rows, 3, 6, 0.25f)[7], steep = normals_of(rows, 3, 6, 0.5f)[7];
  EXPECT_LT(gentle.y(), 0.0f) << "rising towards larger rows leans towards -y";
  EXPECT_FLOAT_EQ(steep.y() / steep.z(), 2.0f * gentle.y() / gentle.z());
}

TEST_F(GlobalNormalsTest, EveryNormalIsAUnitVectorPointingUp) {
  constexpr std::int32_t width = 37, height = 23;
  for (const sycl::float3& n : normals_of(test_support::rough_tilted_hills(width, height, 3), width, height, 0.01f)) {
    EXPECT_NEAR(std::sqrt(n.x() * n.x() + n.y() * n.y() + n.z() * n.z()), 1.0f, 1e-6f);
    EXPECT_GT(n.z(), 0.0f);
  }
}

}  // namespace

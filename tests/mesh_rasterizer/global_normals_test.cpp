// The heightfield's normals: closed forms on flat grids and ramps, the vertical unit, unit length.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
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
  EXPECT_EQ(normal_z_of(100, 1e-40f), std::numeric_limits<float>::max()) << "the overflowing quotient is clamped";
  std::vector<float> rows(3 * 6);
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = 0.5f * static_cast<float>(i / 3);  // rising to larger Y
  const sycl::float3 gentle = normals_of(rows, 3, 6, 0.25f)[7], steep = normals_of(rows, 3, 6, 0.5f)[7];
  EXPECT_LT(gentle.y(), 0.0f) << "rising towards larger rows leans towards -y";
  EXPECT_FLOAT_EQ(steep.y() / steep.z(), 2.0f * gentle.y() / gentle.z());
}

// Height ratios so small that normal_z's square overflows, or normal_z itself, leave the normals upright; ones so
// large that its square underflows, or width x height_ratio itself overflows, leave flat cells upright and the
// slopes of a ramp lying against their rise.
TEST_F(GlobalNormalsTest, HeightRatiosAtTheEdgesOfTheFloatRangeGiveUnitNormals) {
  constexpr std::int32_t width = 9, height = 4;
  std::vector<float> ramp(width * height);
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = 0.125f * static_cast<float>(i % width);
  struct {
    float ratio;
    bool upright;
  } const cases[] = {{1e-20f, true}, {7.64683e-39f, true}, {3e-39f, true},
                     {1e30f, false}, {1e38f, false},       {3.4e38f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ratio);
    for (const sycl::float3& n : normals_of(std::vector<float>(width * height, 2.5f), width, height, c.ratio))
      expect_normal(n, 0, 0, 1);
    const std::vector<sycl::float3> got = normals_of(ramp, width, height, c.ratio);
    for (const sycl::float3& n : got) {
      EXPECT_EQ(n.y(), 0.0f);
      if (c.upright) {
        EXPECT_EQ(n.z(), 1.0f);
        EXPECT_LT(std::fabs(n.x()), 1e-15f);
      } else {
        EXPECT_EQ(n.x(), -1.0f);
        EXPECT_TRUE(n.z() >= 0.0f && n.z() < 1e-15f) << n.z();
      }
    }
  }
}

// The normal as a plain division by the length, which gives a zero vector or NaN where the squares leave the
// float range.
sycl::float3 plainly_divided(const stencils::window& h, float normal_z) {
  const float x = -(3.0f * (((h.ne() + h.se()) - h.nw()) - h.sw()) + 10.0f * (h.e() - h.w()));
  const float y = 3.0f * (((h.nw() + h.ne()) - h.sw()) - h.se()) + 10.0f * (h.n() - h.s());
  const float length = std::sqrt((x * x + y * y) + normal_z * normal_z);
  return sycl::float3(x / length, y / length, normal_z / length);
}

bool unit_length(const sycl::float3& n) {
  return std::fabs(std::sqrt(n.x() * n.x() + n.y() * n.y() + n.z() * n.z()) - 1.0f) <= 1e-6f;
}

// Windows of heights from 1e-30 to 1e30, the centre cells of a grid three wide, under every height ratio from
// 2^-149 to 2^127: wherever the plain division gives a finite vector the normal has its bits, unless normal_z's
// square overflows (which leaves every normal of a grid zero); everywhere else it is a unit vector.
TEST_F(GlobalNormalsTest, KeepTheBitsOfThePlainDivisionWhereverThatIsFinite) {
  constexpr std::int32_t blocks = 60;
  std::vector<float> heights(3 * 3 * blocks);  // rows 3b to 3b + 2 hold window b
  std::uint32_t state = 0x9E3779B9u;
  const auto next_unit = [&] {  // xorshift, in [0, 1)
    state ^= state << 13, state ^= state >> 17, state ^= state << 5;
    return static_cast<float>(state >> 8) * 0x1p-24f;
  };
  for (std::int32_t b = 0; b < blocks; ++b) {
    const float magnitude = std::pow(10.0f, std::floor(60.0f * next_unit()) - 30.0f);
    for (std::int32_t k = 0; k < 9; ++k) heights[9 * b + k] = magnitude * next_unit();
  }
  int kept = 0, mended = 0;
  for (int e = -149; e <= 127; ++e) {
    const float ratio = std::ldexp(1.0f, e), normal_z = normal_z_of(3, ratio);
    const std::vector<sycl::float3> got = normals_of(heights, 3, 3 * blocks, ratio);
    for (std::int32_t b = 0; b < blocks; ++b) {
      SCOPED_TRACE(testing::Message() << "window " << b << ", ratio 2^" << e);
      stencils::window h{};
      for (std::int32_t k = 0; k < 9; ++k) h.v[k / 3][k % 3] = heights[9 * b + k];
      const sycl::float3 plain = plainly_divided(h, normal_z), centre = got[(3 * b + 1) * 3 + 1];
      const bool finite = std::isfinite(plain.x()) && std::isfinite(plain.y()) && std::isfinite(plain.z());
      if (finite && normal_z * normal_z < std::numeric_limits<float>::infinity()) {
        expect_normal(centre, plain.x(), plain.y(), plain.z());
        ++kept;
      } else {
        ASSERT_TRUE(unit_length(centre));
        ++mended;
      }
    }
  }
  EXPECT_GT(kept, 1000);
  EXPECT_GT(mended, 1000);
}

TEST_F(GlobalNormalsTest, EveryNormalIsAUnitVectorPointingUp) {
  constexpr std::int32_t width = 37, height = 23;
  for (const sycl::float3& n : normals_of(test_support::rough_tilted_hills(width, height, 3), width, height, 0.01f)) {
    EXPECT_NEAR(std::sqrt(n.x() * n.x() + n.y() * n.y() + n.z() * n.z()), 1.0f, 1e-6f);
    EXPECT_GT(n.z(), 0.0f);
  }
}

}  // namespace

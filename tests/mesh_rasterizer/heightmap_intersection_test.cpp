// The ray march to the heightfield: hits, exits, a start on the surface, the last column looking out, and rays
// that could run for ever.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "mesh_rasterizer/heightmap_intersection.hpp"
#include "tests/support/terrains.hpp"

namespace {

using namespace mesh_rasterizer;

constexpr std::int32_t width = 8, height = 6;
constexpr float scale = 2.0f;

struct field {
  std::vector<float> heights;
  surface_bounds bounds;

  explicit field(std::vector<float> h) : heights(std::move(h)) {
    const auto [low, high] = std::minmax_element(heights.begin(), heights.end());
    bounds = surface_bounds::of(*low, *high, scale);
  }
  static field flat(float h) { return field(std::vector<float>(width * height, h)); }

  sycl::float3 hit(sycl::float3 o, sycl::float3 d) const {
    return intersect_heightmap(heights.data(), o, d, sycl::int2(width, height), scale, bounds);
  }
};

void expect_near(const sycl::float3& got, float x, float y, float z, float tolerance = 1e-5f) {
  EXPECT_NEAR(got.x(), x, tolerance);
  EXPECT_NEAR(got.y(), y, tolerance);
  EXPECT_NEAR(got.z(), z, tolerance);
}

TEST(HeightmapIntersectionTest, ARayFromAboveMeetsAFlatSurfaceAgainstItsDirection) {
  const field f = field::flat(1.0f);  // the surface at z = 2
  expect_near(f.hit({3.5f, 2.5f, 5.0f}, {0.3f, 0.2f, 1.0f}), 3.5f - 0.9f, 2.5f - 0.6f, 2.0f);
  expect_near(f.hit({3.5f, 2.5f, 5.0f}, {0.0f, 0.0f, 1.0f}), 3.5f, 2.5f, 2.0f);
  SCOPED_TRACE("from far above, a million steps down");
  expect_near(f.hit({3.5f, 2.5f, 1e6f}, {0.0f, 0.0f, 1.0f}), 3.5f, 2.5f, 2.0f, 0.1f);
  SCOPED_TRACE("from far above, leaning: out of the grid long before the surface");
  expect_near(f.hit({3.5f, 2.5f, 1e6f}, {1e-4f, 0.0f, 1.0f}), 0.0f, 2.5f, 1e6f - 35000.0f, 0.1f);
  SCOPED_TRACE("from below, along the direction");
  expect_near(f.hit({3.5f, 2.5f, -1.0f}, {0.0f, 0.5f, 1.0f}), 3.5f, 4.0f, 2.0f);
}

// Rays from above and below a rough field in every direction: a hit inside the grid, not where a ray left it,
// lies on the surface.
TEST(HeightmapIntersectionTest, HitsInsideTheGridLieOnTheSurface) {
  const field f(test_support::rough_tilted_hills(width, height, 11));
  std::mt19937 random(11);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f), column(0.0f, width), row(0.0f, height);
  int inside = 0;
  for (int ray = 0; ray < 1000; ++ray) {
    const float x = column(random), y = row(random);
    const float surface = surface_height(f.heights.data(), sycl::int2(width, height), scale, x, y);
    const sycl::float3 hit = f.hit({x, y, surface + 20.0f * unit(random)}, {unit(random), unit(random), unit(random)});
    constexpr float margin = 1e-3f;
    if (!(hit.x() > margin && hit.x() < width - 1 - margin && hit.y() > margin && hit.y() < height - 1 - margin))
      continue;
    ++inside;
    const float met = surface_height(f.heights.data(), sycl::int2(width, height), scale, hit.x(), hit.y());
    EXPECT_NEAR(hit.z(), met, 1e-3f * (1.0f + std::fabs(met))) << "ray " << ray;
  }
  EXPECT_GT(inside, 100);
}

TEST(HeightmapIntersectionTest, ARayThatLeavesTheGridEndsWhereItLeaves) {
  const field f = field::flat(0.0f);
  expect_near(f.hit({2.5f, 3.5f, 1.0f}, {-1.0f, 0.0f, -0.01f}), 7.0f, 3.5f, 1.045f);
  // Over a bump it passes without meeting.
  std::vector<float> bump(width * height, 0.0f);
  bump[2 * width + 4] = 0.2f;
  expect_near(field(bump).hit({0.5f, 2.5f, 1.0f}, {-1.0f, -0.25f, 0.0f}), 7.0f, 4.125f, 1.0f);
}

TEST(HeightmapIntersectionTest, AStartOnTheSurfaceCountsAsBelowAndEndsAtTheStart) {
  const field f = field::flat(1.0f);
  expect_near(f.hit({4.5f, 1.5f, 2.0f}, {0.1f, -0.2f, 1.0f}), 4.5f, 1.5f, 2.0f, 1e-6f);
}

// The last column's and row's centres lie half a cell beyond the rectangle [0, 7] x [0, 5]: looking further out,
// a ray has left already and ends at its start, however nearly it runs along the border.
TEST(HeightmapIntersectionTest, TheLastColumnLookingOutEndsAtItsStart) {
  const field f = field::flat(0.0f);
  // Above the surface, the march goes along -d = (0.5, 0, -1): out of the grid from column 7.5.
  expect_near(f.hit({7.5f, 2.5f, 3.0f}, {-0.5f, 0.0f, 1.0f}), 7.5f, 2.5f, 3.0f);
  SCOPED_TRACE("the last row, the ray nearly along it");
  expect_near(f.hit({2.5f, 5.5f, 3.0f}, {0.5f, -0.001f, 1.0f}), 2.5f, 5.5f, 3.0f);
  SCOPED_TRACE("looking in, the march runs");
  expect_near(f.hit({7.5f, 2.5f, 3.0f}, {0.5f, 0.0f, 1.0f}), 6.0f, 2.5f, 0.0f);
}

TEST(HeightmapIntersectionTest, RaysThatCannotMeetTheSurfaceEnd) {
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  const field f = field::flat(0.5f);
  const sycl::float3 above(3.5f, 2.5f, 4.0f), below(3.5f, 2.5f, -4.0f);
  const struct {
    const char* what;
    sycl::float3 o, d, expected;
  } cases[] = {
      {"vertical, away from the surface above", above, {0.0f, 0.0f, -1.0f}, above},
      {"vertical, away from the surface below", below, {0.0f, 0.0f, -1.0f}, below},
      {"no x, rising away", above, {0.0f, 0.5f, -1.0f}, {3.5f, 0.0f, 9.0f}},
      {"no y, rising away", above, {-0.25f, 0.0f, -1.0f}, {7.0f, 2.5f, 18.0f}},
      {"zero", above, {0.0f, 0.0f, 0.0f}, above},
      {"not a number", above, {nan, 0.0f, 1.0f}, above},
      {"infinite", below, {0.0f, INFINITY, 1.0f}, below},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    expect_near(f.hit(c.o, c.d), c.expected.x(), c.expected.y(), c.expected.z());
  }
  // Too small to get anywhere: the march ends once its parameter stops growing, where the ray would leave.
  const sycl::float3 tiny = f.hit(below, {1e-20f, 1e-20f, 1e-20f});
  EXPECT_TRUE(std::isfinite(tiny.x()) && std::isfinite(tiny.y()) && std::isfinite(tiny.z()));
  EXPECT_NEAR(tiny.y(), 5.0f, 1e-4f) << "the nearer exit, through the last row";
  // Creeping up between the bounds, 50,000 steps from the surface: the march gives up after its longest
  // march, where the ray would leave.
  const sycl::float3 creeping = f.hit({3.5f, 2.5f, 0.9995f}, {1e-8f, 0.0f, 1e-8f});
  EXPECT_NEAR(creeping.x(), 7.0f, 1e-4f);
  EXPECT_NEAR(creeping.y(), 2.5f, 1e-4f);
}

}  // namespace

// The surface kernel: closed-form normals (flat, ramps with their borders, no height scale, no extent, grids of one
// cell, row or column), the photon map cleared whatever it held, the slope form as the normal's z, and the row
// loop against a direct evaluation with explicit clamped indices.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "lighting/surface_normals.hpp"
#include "lighting/surface_normals_launch.hpp"
#include "lighting_fixture.hpp"
#include "tests/support/grid_comparison.hpp"
#include "tests/support/terrains.hpp"

namespace lighting {
namespace {

using test_support::bits;

// Set in the high half too: the kernel must clear whole 64-bit sums.
constexpr photon_sum photon_sentinel = -(photon_sum{1} << 40) - 12345;

// One run's outputs, one entry per cell in row-major order: the normals and photon map of
// compute_normals_and_init_photonmap, the slopes and photon map of
// compute_slopes_and_init_photonmap.
struct surface {
  std::vector<sycl::float3> normals;
  std::vector<float> slopes;
  std::vector<photon_sum> photons_of_normals;
  std::vector<photon_sum> photons_of_slopes;
};

// Builds on lighting_kernels, whose queue, over and record_of drive both kernels.
class SurfaceNormals : public lighting_kernels {
 protected:
  // Both forms over the same heights, on outputs filled with sentinels.
  surface run(const Parameters& params, std::vector<float> heights) {
    // Height and width of each output come from this count, so heights must hold params.width x
    // params.height cells.
    const std::size_t cells = heights.size();
    // The fill value 7 and photon_sentinel stand in every cell, so a cell a kernel skips fails the
    // checks. The two photon maps are separate so that each kernel's clearing is checked on its
    // own.
    surface s{std::vector<sycl::float3>(cells, sycl::float3(7.0f)), std::vector<float>(cells, 7.0f),
              std::vector<photon_sum>(cells, photon_sentinel), std::vector<photon_sum>(cells, photon_sentinel)};
    {
      auto height = over(heights, params.width, params.height);
      auto normal = over(s.normals, params.width, params.height);
      auto slope = over(s.slopes, params.width, params.height);
      auto photons_a = over(s.photons_of_normals, params.width, params.height);
      auto photons_b = over(s.photons_of_slopes, params.width, params.height);
      compute_normals_and_init_photonmap(params, height, photons_a, normal, queue);
      compute_slopes_and_init_photonmap(params, height, photons_b, slope, queue);
    }
    // The views made by over end with the block above, before s is returned and read.
    return s;
  }
};

std::vector<float> grid_of(std::int32_t width, std::int32_t height, float (*h)(std::int32_t r, std::int32_t c)) {
  // The cast to size_t comes before the product, so width x height is not formed in 32 bits.
  std::vector<float> cells(static_cast<std::size_t>(width) * height);
  for (std::int32_t r = 0; r < height; ++r)
    for (std::int32_t c = 0; c < width; ++c) cells[static_cast<std::size_t>(r) * width + c] = h(r, c);
  return cells;
}

// Only called with z of 32 or 64, so the length is never 0.
sycl::float3 unit(float x, float y, float z) {
  const float length = std::sqrt(x * x + y * y + z * z);
  return {x / length, y / length, z / length};
}

// Compared within 1e-6, because this host normalisation need not round like the kernel's.
void expect_normal(const sycl::float3& got, const sycl::float3& expected) {
  EXPECT_NEAR(got.x(), expected.x(), 1e-6f);
  EXPECT_NEAR(got.y(), expected.y(), 1e-6f);
  EXPECT_NEAR(got.z(), expected.z(), 1e-6f);
}

// The expected normal of row r, column c of a width x height grid.
using expectation = sycl::float3 (*)(std::int32_t r, std::int32_t c, std::int32_t width, std::int32_t height);

// Unit cells (extent = width), height scale 1 unless a case says otherwise: the unnormalised normal is
// (-Sx, -Sy, 32), Sx and Sy being 32 times the rise per cell inside and 16 times it on the borders.
TEST_F(SurfaceNormals, ClosedFormsAndTheClearedPhotonMap) {
  // A case sets the grid, extent and height scale, which give nz = extent x 32 / width, and how to
  // build the heights and the normal expected at each cell.
  const struct {
    const char* name;
    std::int32_t width, height;
    float extent, height_scale;
    float (*heights)(std::int32_t r, std::int32_t c);
    expectation expected;
  } cases[] = {
      {"flat", 9, 7, 9.0f, 1.0f, [](std::int32_t, std::int32_t) { return 3.5f; },
       [](std::int32_t, std::int32_t, std::int32_t, std::int32_t) { return sycl::float3(0.0f, 0.0f, 1.0f); }},
      {"ramp along the columns", 9, 7, 9.0f, 1.0f, [](std::int32_t, std::int32_t c) { return 0.5f * c; },
       [](std::int32_t, std::int32_t c, std::int32_t width, std::int32_t) {
         // Rise 0.5 per column: inside, the 3-10-3 weights (16 in all) over a two-cell span give
         // Sx = 16 x 1 = 16. On the first and last column the clamped neighbour is the cell
         // itself, the span is one cell and Sx = 8. Extent 9 over width 9 gives nz = 32.
         const bool border = c == 0 || c == width - 1;
         return unit(border ? -8.0f : -16.0f, 0.0f, 32.0f);
       }},
      {"ramp along the rows", 9, 7, 9.0f, 2.0f, [](std::int32_t r, std::int32_t) { return 0.25f * r; },
       [](std::int32_t r, std::int32_t, std::int32_t, std::int32_t height) {
         // Rise 0.25 per row with height scale 2: inside 16 x 0.5 x 2 = 16, on the first and last
         // rows 16 x 0.25 x 2 = 8.
         const bool border = r == 0 || r == height - 1;
         return unit(0.0f, border ? -8.0f : -16.0f, 32.0f);
       }},
      {"larger cells tilt less", 9, 7, 18.0f, 1.0f, [](std::int32_t, std::int32_t c) { return 0.5f * c; },
       [](std::int32_t, std::int32_t c, std::int32_t width, std::int32_t) {
         // Same ramp, but extent 18 over width 9 gives nz = 18 x 32 / 9 = 64, so the same rise
         // tilts the normal half as much.
         const bool border = c == 0 || c == width - 1;
         return unit(border ? -8.0f : -16.0f, 0.0f, 64.0f);
       }},
      {"height scale 0", 9, 7, 9.0f, 0.0f, [](std::int32_t r, std::int32_t c) { return 5.0f * r - 3.0f * c * c; },
       [](std::int32_t, std::int32_t, std::int32_t, std::int32_t) { return sycl::float3(0.0f, 0.0f, 1.0f); }},
      {"flat without extent", 9, 7, 0.0f, 1.0f, [](std::int32_t, std::int32_t) { return 2.0f; },
       [](std::int32_t, std::int32_t, std::int32_t, std::int32_t) { return sycl::float3(0.0f, 0.0f, 0.0f); }},
      {"one cell", 1, 1, 1.0f, 1.0f, [](std::int32_t, std::int32_t) { return 42.0f; },
       [](std::int32_t, std::int32_t, std::int32_t, std::int32_t) { return sycl::float3(0.0f, 0.0f, 1.0f); }},
      {"one column", 1, 6, 1.0f, 1.0f, [](std::int32_t r, std::int32_t) { return 0.5f * r; },
       [](std::int32_t r, std::int32_t, std::int32_t, std::int32_t height) {
         // With width 1 the left and right neighbours are both the cell itself, so Sx is 0 and
         // only the rows tilt. Nz is 1 x 32 / 1 = 32.
         const bool border = r == 0 || r == height - 1;
         return unit(0.0f, border ? -8.0f : -16.0f, 32.0f);
       }},
      {"one row", 6, 1, 6.0f, 1.0f, [](std::int32_t, std::int32_t c) { return 0.5f * c; },
       [](std::int32_t, std::int32_t c, std::int32_t width, std::int32_t) {
         // With height 1 the rows collapse the same way and Sy is 0.
         const bool border = c == 0 || c == width - 1;
         return unit(border ? -8.0f : -16.0f, 0.0f, 32.0f);
       }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Parameters params = record_of(k.width, k.height);
    params.extent = k.extent;
    params.height_scale = k.height_scale;
    const surface s = run(params, grid_of(k.width, k.height, k.heights));
    for (std::int32_t r = 0; r < k.height; ++r)
      for (std::int32_t c = 0; c < k.width; ++c) {
        SCOPED_TRACE(::testing::Message() << "row " << r << ", column " << c);
        const std::size_t i = static_cast<std::size_t>(r) * k.width + c;
        expect_normal(s.normals[i], k.expected(r, c, k.width, k.height));
        // The slope kernel writes exactly the normal's z, bit for bit.
        EXPECT_EQ(bits(s.slopes[i]), bits(s.normals[i].z()));
        // Zero even though photon_sentinel also sets bits above the low 32.
        EXPECT_EQ(s.photons_of_normals[i], 0);
        EXPECT_EQ(s.photons_of_slopes[i], 0);
      }
  }
}

// The normal of cell (y, x) as written out: the neighbours by explicit clamped indices, the sums in their order.
sycl::float3 direct_normal(const std::vector<float>& h, const Parameters& p, std::int32_t y, std::int32_t x) {
  const auto at = [&](std::int32_t r, std::int32_t c) { return h[static_cast<std::size_t>(r) * p.width + c]; };
  // Indices are clamped, so on an edge the missing neighbour is the cell itself and the difference
  // spans one cell instead of two.
  const std::int32_t xl = std::max(x - 1, 0), xr = std::min(x + 1, p.width - 1);
  const std::int32_t yu = std::max(y - 1, 0), yd = std::min(y + 1, p.height - 1);
  // The terms are added in this order so the float rounding matches the kernel's and the bits can
  // be compared.
  const float sx = 3 * at(yu, xr) + 10 * at(y, xr) + 3 * at(yd, xr) - 3 * at(yu, xl) - 10 * at(y, xl) - 3 * at(yd, xl);
  const float sy = 3 * at(yd, xl) + 10 * at(yd, x) + 3 * at(yd, xr) - 3 * at(yu, xl) - 10 * at(yu, x) - 3 * at(yu, xr);
  const float nx = -p.height_scale * sx;
  const float ny = -p.height_scale * sy;
  // Product first, then the division. For extent 1000 and width 61 this gives 32000 / 61, which is
  // not exact.
  const float nz = (p.extent * 32.0f) / static_cast<float>(p.width);
  const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
  // A length of 0 gives f = 0 and a zero normal, as in a flat grid without extent. A NaN length
  // also fails the test, so z becomes +0 while the NaN components stay NaN.
  const float f = length > 0.0f ? 1.0f / length : 0.0f;
  return {f * nx, f * ny, f * nz};
}

TEST_F(SurfaceNormals, EveryCellMatchesTheDirectEvaluationBitForBit) {
  // The thin sizes make the clamping collapse whole neighbourhoods: on 1 x 17 every left and right
  // neighbour is the cell itself.
  const struct { std::int32_t width, height; } sizes[] = {{61, 37}, {2, 5}, {5, 2}, {17, 1}, {1, 17}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(::testing::Message() << size.width << " x " << size.height);
    Parameters params = record_of(size.width, size.height);
    params.extent = 1000.0f;
    params.height_scale = 37.0f;
    std::vector<float> heights = test_support::noisy_hills(size.width, size.height, 11);
    // One NaN height spreads NaN to the cells around it. Comparing bits instead of values lets
    // those cells match too.
    heights[heights.size() / 2] = std::numeric_limits<float>::quiet_NaN();
    const surface s = run(params, heights);
    for (std::int32_t y = 0; y < size.height; ++y)
      for (std::int32_t x = 0; x < size.width; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * size.width + x;
        const sycl::float3 expected = direct_normal(heights, params, y, x);
        // ASSERT stops each size at its first differing cell, so a fault yields one message, not
        // thousands.
        ASSERT_EQ(bits(s.normals[i].x()), bits(expected.x())) << "row " << y << ", column " << x;
        ASSERT_EQ(bits(s.normals[i].y()), bits(expected.y())) << "row " << y << ", column " << x;
        ASSERT_EQ(bits(s.normals[i].z()), bits(expected.z())) << "row " << y << ", column " << x;
      }
  }
}

}  // namespace
}  // namespace lighting

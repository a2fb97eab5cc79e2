// Whole renders against slow direct computations: the staircase of centred points, the nearest feature point by
// brute force, a double-precision evaluation of every step, and gaps that only ever lower the surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "direct_top_surface.hpp"
#include "rendered_lattice.hpp"
#include "tests/support/frame_fixture.hpp"
#include "tests/support/grid_comparison.hpp"
#include "tests/support/terrains.hpp"

namespace cellular3d {
namespace {

using test_support::frame_fixture;

class CellularSurface : public frame_fixture {};

// The top filled level of a lattice column, -3 for none.
std::int32_t top_level(const hand_lattice& l, std::int32_t x, std::int32_t y) {
  for (std::int32_t z = l.cz - 3; z >= -2; --z)
    if (fills(l.weights[l.index(x, y, z)])) return z;
  return empty_column;
}

// Without jitter or gap every pixel shows its own lattice column's top face, one level above its top cell; a pixel
// on a whole lattice coordinate lies on vertical bisectors and takes the highest of the columns it touches, the
// lower row and then the lower column on equal tops. Both generators.
TEST_F(CellularSurface, CentredPointsMakeAStaircase) {
  constexpr std::int32_t width = 96, height = 80;  // 1/6 and 1/5 cells per pixel: whole coordinates every few
  for (const std::int32_t generator : {0, 1}) {
    SCOPED_TRACE(generator);
    Parameters p = surface_record(width, height, 0.0f, 0.0f);
    p.generator = generator;
    const rendered_lattice r = render_on_processor(p, test_support::rolling_valley(width, height));
    const std::int32_t z_last = r.lattice.cz - 3;
    std::size_t boundary_pixels = 0;
    for (std::int32_t i = 0; i < height; ++i)
      for (std::int32_t j = 0; j < width; ++j) {
        const float x = r.cells_per_pixel_x * static_cast<float>(j), y = r.cells_per_pixel_y * static_cast<float>(i);
        const auto px = static_cast<std::int32_t>(x), py = static_cast<std::int32_t>(y);
        float height_expected = 0.0f, id_expected = 0.0f;
        for (std::int32_t yc = y == static_cast<float>(py) ? py - 1 : py; yc <= py; ++yc)
          for (std::int32_t xc = x == static_cast<float>(px) ? px - 1 : px; xc <= px; ++xc) {
            const std::int32_t t = std::min(top_level(r.lattice, xc, yc), z_last - 1);
            const float top = static_cast<float>(t + 1) * r.uz;
            if (t >= 0 && top > height_expected) {
              height_expected = top;
              id_expected = r.lattice.values[r.lattice.index(xc, yc, t)];
            }
          }
        boundary_pixels += x == static_cast<float>(px) || y == static_cast<float>(py);
        const std::size_t pixel = static_cast<std::size_t>(i) * width + j;
        ASSERT_EQ(r.surface.heights[pixel], height_expected) << i << ", " << j;
        ASSERT_EQ(r.surface.ids[pixel], id_expected) << i << ", " << j;
      }
    EXPECT_GT(boundary_pixels, 2u * (width + height) / 6);
  }
}

// The highest z above 0 on the pixel's vertical line (in lattice units) whose nearest feature point, among the
// 3 x 3 columns around the pixel (no point further away can be nearest with jitters up to 0.5), is a filled
// cell's: each cell is nearest on one interval of the line, bounded by where a point above or below gets as near.
float nearest_point_height(const hand_lattice& l, double x, double y, std::int32_t px, std::int32_t py) {
  struct candidate {
    double r2, z;
    bool filled;
  };
  std::vector<candidate> points;
  for (std::int32_t z = -2; z <= l.cz - 3; ++z)
    for (std::int32_t yc = py - 1; yc <= py + 1; ++yc)
      for (std::int32_t xc = px - 1; xc <= px + 1; ++xc) {
        const std::size_t cell = l.index(xc, yc, z);
        const sycl::float3 p = l.points[cell];
        const double dx = x - p.x(), dy = y - p.y();
        points.push_back({dx * dx + dy * dy, p.z(), fills(l.weights[cell])});
      }
  double best = 0.0;
  for (const candidate& k : points) {
    if (!k.filled) continue;
    double lower = -std::numeric_limits<double>::infinity(), upper = std::numeric_limits<double>::infinity();
    for (const candidate& j : points) {
      // j is as near as k at height c, and nearer beyond it on j's side.
      if (j.z == k.z) {
        if (j.r2 < k.r2) upper = -upper;
        continue;
      }
      const double c = ((j.r2 + j.z * j.z) - (k.r2 + k.z * k.z)) / (2.0 * (j.z - k.z));
      if (j.z > k.z)
        upper = std::min(upper, c);
      else
        lower = std::max(lower, c);
    }
    if (lower <= upper && upper > best) best = upper;
  }
  return static_cast<float>(best);
}

// At gap 0 and jitters up to 0.5 the surface is where the filled cells' Voronoi regions end: the heights agree to
// 1e-3 levels everywhere but at a few junctions.
TEST_F(CellularSurface, GapZeroFollowsTheNearestFeaturePoint) {
  constexpr std::int32_t width = 128, height = 96;
  for (const float jitter : {0.25f, 0.5f}) {
    SCOPED_TRACE(jitter);
    const rendered_lattice r =
        render_on_processor(surface_record(width, height, jitter, 0.0f), test_support::rolling_valley(width, height));
    std::size_t differing = 0, covered = 0;
    for (std::int32_t i = 0; i < height; ++i)
      for (std::int32_t j = 0; j < width; ++j) {
        const float x = r.cells_per_pixel_x * static_cast<float>(j), y = r.cells_per_pixel_y * static_cast<float>(i);
        const float level =
            nearest_point_height(r.lattice, x, y, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
        const float got = r.surface.heights[static_cast<std::size_t>(i) * width + j] / r.uz;
        differing += std::abs(got - level) > 1e-3f;
        covered += level > 0.0f;
      }
    EXPECT_LE(differing, 4u);
    EXPECT_GT(covered, width * height / 2);
  }
}

// At jitter 1 the neighbourhood, row and level rules depart from the nearest point by design; the surface then
// follows a double-precision evaluation of every step, mask and gaps included, to 1e-4 but for about one pixel in
// a million, where single precision can pick another cell beside a nearly vertical plane.
TEST_F(CellularSurface, JitterOneFollowsADoublePrecisionEvaluation) {
  constexpr std::int32_t side = 384;
  const std::vector<float> mask = test_support::noisy_mask(side, side, 3);
  std::size_t differing = 0, covered = 0;
  for (const std::int32_t generator : {0, 1}) {
    Parameters p = surface_record(side, side, 1.0f, 0.2f);
    p.generator = generator;
    const rendered_lattice r = render_on_processor(p, test_support::rolling_valley(side, side), mask.data());
    for (std::int32_t i = 0; i < side; ++i)
      for (std::int32_t j = 0; j < side; ++j) {
        const direct_pixel d = direct_top_surface<double>(r.view(), r.cells_per_pixel_x, r.cells_per_pixel_y, i, j);
        const float got = r.surface.heights[static_cast<std::size_t>(i) * side + j];
        differing += !(std::abs(got - d.height) <= 1e-4f);
        covered += d.height > 0.0f;
      }
  }
  EXPECT_LE(differing, 1u);
  EXPECT_GT(covered, side * side / 2);
}

// The same cells with a gap lie below or at the surface without one, but where the level cut-off keeps a lower
// level from being scanned.
TEST_F(CellularSurface, AGapNeverRaisesAPixel) {
  constexpr std::int32_t side = 160;
  const std::vector<float> terrain = test_support::rolling_valley(side, side);
  const rendered_lattice closed = render_on_processor(surface_record(side, side, 1.0f, 0.0f), terrain);
  for (const float gap : {0.1f, 0.3f}) {
    SCOPED_TRACE(gap);
    const rendered_lattice open = render_on_processor(surface_record(side, side, 1.0f, gap), terrain);
    std::size_t raised = 0, lowered = 0;
    for (std::size_t k = 0; k < terrain.size(); ++k) {
      raised += open.surface.heights[k] > closed.surface.heights[k] + 1e-5f;
      lowered += open.surface.heights[k] < closed.surface.heights[k];
    }
    EXPECT_LE(raised, terrain.size() / 2000);
    EXPECT_GT(lowered, terrain.size() / 4);
  }
}

// The lattice without the levels that the terrain leaves empty renders the same bits as the whole one, over
// terrains low in the lattice, below it, with a NaN, under large jitters and masked gaps, with both generators.
TEST_F(CellularSurface, LeavingOutEmptyLevelsKeepsTheBits) {
  constexpr std::int32_t width = 40, height = 36;
  const std::vector<float> valley = test_support::rolling_valley(width, height);
  std::vector<float> low = valley, sunken = valley, holed = valley;
  for (float& h : low) h *= 0.3f;
  for (float& h : sunken) h -= 2.0f;
  holed[17] = std::numeric_limits<float>::quiet_NaN();
  const std::vector<float> mask = test_support::noisy_mask(width, height, 4);
  const struct {
    const char* what;
    const std::vector<float>* terrain;
    float jitter;
    const std::vector<float>* mask;
    bool trimmed;  // whether the terrain leaves levels out
  } cases[] = {
      {"valley", &valley, 1.0f, nullptr, true},
      {"low valley", &low, 1.0f, nullptr, true},
      {"below the lattice", &sunken, 1.0f, nullptr, true},
      {"a NaN height", &holed, 1.0f, nullptr, true},
      {"no jitter", &low, 0.0f, nullptr, true},
      {"large jitter", &low, 20.0f, nullptr, false},
      {"masked gaps", &low, 1.0f, &mask, true},
  };
  for (const auto& c : cases)
    for (const std::int32_t generator : {0, 1}) {
      SCOPED_TRACE(std::string(c.what) + ", generator " + std::to_string(generator));
      Parameters p = surface_record(width, height, c.jitter, 0.4f);
      p.generator = generator;
      const float* mask = c.mask != nullptr ? c.mask->data() : nullptr;
      const rendered_lattice whole = render_on_processor(p, *c.terrain, mask);
      const rendered_lattice trimmed = render_on_processor(p, *c.terrain, mask, terrain_top(c.terrain->data(), p));
      EXPECT_EQ(trimmed.lattice.cz < whole.lattice.cz, c.trimmed) << trimmed.lattice.cz << " of " << whole.lattice.cz;
      EXPECT_TRUE(test_support::same_bits(trimmed.surface.heights, whole.surface.heights, width));
      EXPECT_TRUE(test_support::same_bits(trimmed.surface.ids, whole.surface.ids, width));
    }
}

// Where cells are finer than pixels a render makes only the lattice columns its pixels reach: the same bits as
// over the whole lattice, at 3 to 20 cells a pixel, on grids of one pixel across and wider than high, under large
// jitters, masked gaps and a NaN height, with both generators.
TEST_F(CellularSurface, OnlyTheColumnsPixelsReachGiveTheBitsOfTheWholeLattice) {
  const struct {
    const char* what;
    std::int32_t width, height;
    float cells_x, cells_y;  // lattice cells a pixel
    float jitter;
    bool masked, holed;
  } cases[] = {
      {"20 and 5.5 cells a pixel", 8, 10, 20.0f, 5.5f, 1.0f, false, false},
      {"3 and 7.25, masked", 13, 9, 3.0f, 7.25f, 1.0f, true, false},
      {"one pixel across, 12 down", 1, 12, 30.0f, 12.0f, 1.0f, false, false},
      {"large jitter", 9, 6, 9.0f, 6.5f, 20.0f, false, false},
      {"a NaN height, masked", 10, 7, 11.0f, 8.0f, 1.0f, true, true},
  };
  for (const auto& c : cases)
    for (const std::int32_t generator : {0, 1}) {
      SCOPED_TRACE(std::string(c.what) + ", generator " + std::to_string(generator));
      Parameters p = surface_record(c.width, c.height, c.jitter, 0.3f);
      p.extent_x = c.cells_x * static_cast<float>(c.width) / p.frequency;
      p.extent_y = c.cells_y * static_cast<float>(c.height) / p.frequency;
      p.generator = generator;
      std::vector<float> terrain = test_support::rolling_valley(c.width, c.height);
      if (c.holed) terrain[5] = std::numeric_limits<float>::quiet_NaN();
      const std::vector<float> mask = test_support::noisy_mask(c.width, c.height, 6);
      const float* m = c.masked ? mask.data() : nullptr;
      const float top = terrain_top(terrain.data(), p);
      const rendered_lattice made = render_on_processor(p, terrain, m, top);
      const surface_result whole = whole_lattice_render(p, terrain, m, top);
      EXPECT_LT(made.lattice.cx * made.lattice.cy, shape_of(p, top).cell_count[0] * shape_of(p, top).cell_count[1]);
      EXPECT_TRUE(test_support::same_bits(made.surface.heights, whole.heights, c.width));
      EXPECT_TRUE(test_support::same_bits(made.surface.ids, whole.ids, c.width));
      EXPECT_GT(std::count_if(whole.heights.begin(), whole.heights.end(), [](float h) { return h > 0.0f; }), 0);
    }
}

}  // namespace
}  // namespace cellular3d

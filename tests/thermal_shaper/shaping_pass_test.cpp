#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "shaper_test_support.hpp"
#include "thermal_shaper/shaping_pass.hpp"

namespace {

using namespace thermal_shaper;
using namespace shaper_test;

struct grid {
  std::int32_t width, height;
  floats cells;
  float at(std::int32_t y, std::int32_t x) const { return cells[static_cast<std::size_t>(y) * width + x]; }
};

// One pass over the whole grid, row by row as the kernel runs it.
template <bool Masked>
grid pass(const grid& in, const pass_constants& k, const floats& mask = {}) {
  grid out{in.width, in.height, floats(in.cells.size())};
  for (std::int32_t y = 0; y < in.height; ++y)
    shape_row<Masked>(in.cells.data(), out.cells.data(), Masked ? mask.data() : nullptr, in.height, in.width, y, k);
  return out;
}

// A level of the given columns with slope scale s = 64 / columns x 64 (o = 1/64 for 64 columns).
pass_constants constants(std::int32_t columns, float weight, float convexity_weight = 1.0f) {
  const Parameters params{columns, 1, 64.0f, static_cast<float>(columns), 1.0f, 1.0f, 1.0f, 1.0f};
  return make_pass_constants(level_slope_scale(columns, params), convexity_weight, weight);
}

// The pass written out directly for one cell: neighbours clamped into the grid, the slope response with powf.
float direct_pass(const grid& z, std::int32_t y, std::int32_t x, const pass_constants& k, float mask) {
  const auto h = [&](std::int32_t dy, std::int32_t dx) {
    return z.at(std::clamp(y + dy, 0, z.height - 1), std::clamp(x + dx, 0, z.width - 1));
  };
  const float centre = h(0, 0), nw = h(-1, -1), n = h(-1, 0), ne = h(-1, 1), w = h(0, -1), e = h(0, 1), sw = h(1, -1),
              s = h(1, 0), se = h(1, 1);
  const float gx = 3.0f * ((ne - (nw + sw)) + se) + 10.0f * (e - w);
  const float gy = 3.0f * ((ne + nw) - (se + sw)) + 10.0f * (n - s);
  const float px = k.slope_x * gx, py = k.slope_y * gy;
  const float slope = std::sqrt(px * px + py * py);
  const float response = slope > 0.0f ? 1.0f - 1.0f / (std::pow(0.1f * slope, 0.7071f) + 1.0f) : 0.0f;
  const float convexity = (centre - 0.14644662f * (((w + n) + e) + s)) - 0.10355339f * ((se + sw) + (ne + nw));
  const float demand = std::max(slope + k.convexity * convexity, 0.0f);
  const float lowering = ((response * -demand) * k.weight) * mask;
  const float drop =
      std::max(0.7071f * std::max(std::max(centre - nw, centre - ne), std::max(centre - sw, centre - se)),
               std::max(std::max(centre - n, centre - w), std::max(centre - e, centre - s)));
  return centre + std::max(lowering, drop * k.negative_slope) * k.per_height;
}

TEST(ShapingPass, AgreesWithTheDirectFormulaOnEveryShape) {
  const struct { std::int32_t width, height; } shapes[] = {{1, 1}, {1, 7}, {7, 1}, {2, 2}, {3, 5}, {33, 17}, {64, 40}};
  for (const auto& shape : shapes) {
    for (const bool masked : {false, true}) {
      SCOPED_TRACE(std::to_string(shape.width) + " x " + std::to_string(shape.height) + (masked ? ", masked" : ""));
      const grid terrain{shape.width, shape.height, rough_tilted_hills(shape.width, shape.height, 3)};
      const floats mask = stepped_mask(terrain.cells.size(), 5);
      const pass_constants k = constants(shape.width, 0.8f, 1.7f);
      const grid shaped = masked ? pass<true>(terrain, k, mask) : pass<false>(terrain, k);
      for (std::int32_t y = 0; y < shape.height; ++y)
        for (std::int32_t x = 0; x < shape.width; ++x) {
          const float expected = direct_pass(terrain, y, x, k, masked ? mask[y * shape.width + x] : 1.0f);
          ASSERT_NEAR(shaped.at(y, x), expected, 2e-6f * (1.0f + std::fabs(expected))) << "cell " << y << ", " << x;
        }
    }
  }
}

// With a slope scale s of 4e21 every slope of the terrain overflows the pass's arithmetic (and a weight of 0
// times an infinite lowering is not a number): the cells are worked out in height units, where the slope response
// is 1 and a cell sinks by (its height difference per cell plus t times its convexity) x weight x mask, at most by
// its steepest drop. Written out here in double precision.
TEST(ShapingPass, OverflowingSlopeScaleWorksInHeightUnits) {
  const grid terrain{40, 30, rough_tilted_hills(40, 30, 5)};
  const Parameters params{terrain.width, terrain.height, 1.0f, 1e-20f, 1.0f, 1.0f, 1.0f, 1.0f};
  const floats stepped = stepped_mask(terrain.cells.size(), 4), zeros(terrain.cells.size(), 0.0f);
  const struct {
    const char* what;
    float weight;
    const floats* mask;
  } cases[] = {{"weight 0", 0.0f, nullptr},
               {"weight 0.8", 0.8f, nullptr},
               {"weight 3, stepped mask", 3.0f, &stepped},
               {"weight 3, zero mask", 3.0f, &zeros}};
  constexpr double t = 1.7;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const pass_constants k =
        make_pass_constants(level_slope_scale(terrain.width, params), static_cast<float>(t), c.weight);
    const grid shaped = c.mask ? pass<true>(terrain, k, *c.mask) : pass<false>(terrain, k);
    for (std::int32_t y = 0; y < terrain.height; ++y)
      for (std::int32_t x = 0; x < terrain.width; ++x) {
        const auto h = [&](std::int32_t dy, std::int32_t dx) -> double {
          return terrain.at(std::clamp(y + dy, 0, terrain.height - 1), std::clamp(x + dx, 0, terrain.width - 1));
        };
        const double gx = 3 * (h(-1, 1) - h(-1, -1) - h(1, -1) + h(1, 1)) + 10 * (h(0, 1) - h(0, -1));
        const double gy = 3 * (h(-1, 1) + h(-1, -1) - h(1, 1) - h(1, -1)) + 10 * (h(-1, 0) - h(1, 0));
        const double convexity = h(0, 0) - 0.14644662 * (h(0, -1) + h(-1, 0) + h(0, 1) + h(1, 0)) -
                                 0.10355339 * (h(1, 1) + h(1, -1) + h(-1, 1) + h(-1, -1));
        double diagonal_drop = -HUGE_VAL, edge_drop = -HUGE_VAL;
        for (const auto& [dy, dx] : {std::pair{-1, -1}, {-1, 1}, {1, -1}, {1, 1}})
          diagonal_drop = std::max(diagonal_drop, h(0, 0) - h(dy, dx));
        for (const auto& [dy, dx] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}})
          edge_drop = std::max(edge_drop, h(0, 0) - h(dy, dx));
        const double slope = std::hypot(gx, gy) / 32;
        const double mask = c.mask ? (*c.mask)[static_cast<std::size_t>(y) * terrain.width + x] : 1.0;
        const double sinking = (slope > 0 ? 1.0 : 0.0) * std::max(slope + t * convexity, 0.0) * c.weight * mask;
        const double expected = h(0, 0) + std::max(-sinking, -std::max(0.7071 * diagonal_drop, edge_drop));
        ASSERT_NEAR(shaped.at(y, x), expected, 1e-5 * (1.0 + std::fabs(expected))) << "cell " << y << ", " << x;
      }
  }
}

// A tilted plane h = a x + b y: inside, every cell sinks by the same amount, slope response times the weighted
// gradient length, but never by more than the steepest drop, 0.7071 (|a| + |b|) here.
TEST(ShapingPass, TiltedPlaneSinksByTheClosedForm) {
  constexpr double a = 0.3, b = -0.2;
  const double gradient = std::hypot(a, b);
  const double steepest_drop = 0.7071 * (std::fabs(a) + std::fabs(b));
  grid plane{64, 48, floats(64 * 48)};
  for (std::int32_t y = 0; y < plane.height; ++y)
    for (std::int32_t x = 0; x < plane.width; ++x) plane.cells[y * plane.width + x] = static_cast<float>(a * x + b * y);
  for (const float weight : {0.0f, 0.5f, 3.0f}) {
    SCOPED_TRACE(weight);
    const grid shaped = pass<false>(plane, constants(plane.width, weight));
    const double slope = 64.0 * gradient;  // s = 64
    const double response = 1.0 - 1.0 / (1.0 + std::pow(0.1 * slope, 0.7071));
    const double sinking = std::min(response * weight * gradient, steepest_drop);
    for (std::int32_t y = 1; y + 1 < plane.height; ++y)
      for (std::int32_t x = 1; x + 1 < plane.width; ++x)
        ASSERT_NEAR(shaped.at(y, x), plane.at(y, x) - sinking, 2e-5) << "cell " << y << ", " << x;
  }
}

// A spike on the flat has no slope at its top and nothing around it drops towards it: nothing moves. A pit
// rises by the smaller of the rise to its edge neighbours and 0.7071 times the rise to its diagonal ones, even
// with no weight or a zero mask; the flat around it, with no weight, stays.
TEST(ShapingPass, SpikeStaysAndPitRises) {
  const struct {
    const char* what;
    float centre, weight;
    bool masked;
    float expected_centre;
  } cases[] = {
      {"spike", 5.0f, 1.0f, false, 5.0f},
      {"spike, strong", 5.0f, 3.0f, false, 5.0f},
      {"pit, no weight", -5.0f, 0.0f, false, -5.0f + 0.7071f * 5.0f},
      {"pit, zero mask", -5.0f, 2.0f, true, -5.0f + 0.7071f * 5.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    grid terrain{9, 7, floats(9 * 7, 0.0f)};
    terrain.cells[3 * 9 + 4] = c.centre;
    const floats zero_mask(terrain.cells.size(), 0.0f);
    const pass_constants k = constants(terrain.width, c.weight);
    const grid shaped = c.masked ? pass<true>(terrain, k, zero_mask) : pass<false>(terrain, k);
    grid expected = terrain;
    expected.cells[3 * 9 + 4] = shaped.at(3, 4);
    EXPECT_TRUE(same_bits(shaped.cells, expected.cells, 9));
    EXPECT_NEAR(shaped.at(3, 4), c.expected_centre, 1e-6f);
  }
}

// On any terrain: a border cell never rises (across the border it sees itself), no cell sinks by more than its
// steepest drop, and a flat grid or a single cell stays as it is.
TEST(ShapingPass, BordersNeverRiseAndNoCellSinksPastItsSteepestDrop) {
  const grid terrain{40, 30, rough_tilted_hills(40, 30, 11)};
  const grid shaped = pass<false>(terrain, constants(terrain.width, 50.0f, 3.0f));
  for (std::int32_t y = 0; y < terrain.height; ++y)
    for (std::int32_t x = 0; x < terrain.width; ++x) {
      const float h = terrain.at(y, x);
      float lowest_edge = h, lowest_diagonal = h;
      for (const auto& [dy, dx] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}})
        lowest_edge = std::min(lowest_edge, terrain.at(std::clamp(y + dy, 0, 29), std::clamp(x + dx, 0, 39)));
      for (const auto& [dy, dx] : {std::pair{-1, -1}, {-1, 1}, {1, -1}, {1, 1}})
        lowest_diagonal = std::min(lowest_diagonal, terrain.at(std::clamp(y + dy, 0, 29), std::clamp(x + dx, 0, 39)));
      const float floor = std::min(lowest_edge, h - 0.7071f * (h - lowest_diagonal));
      EXPECT_GE(shaped.at(y, x), floor - 1e-5f) << "cell " << y << ", " << x;
      if (y == 0 || x == 0 || y == 29 || x == 39) EXPECT_LE(shaped.at(y, x), h) << "border cell " << y << ", " << x;
    }
  const grid flat{8, 8, floats(64, 2.5f)};
  EXPECT_TRUE(same_bits(pass<false>(flat, constants(8, 4.0f)).cells, flat.cells, 8));
  const grid one{1, 1, floats{7.0f}};
  EXPECT_EQ(pass<false>(one, constants(1, 4.0f)).cells, one.cells);
}

}  // namespace

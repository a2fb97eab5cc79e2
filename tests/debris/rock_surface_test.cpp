// Rock surfaces per cell: the constants' bits, flat ground against a direct computation, NaN slopes and sizes
// giving NaN surfaces, warp samples taken at the rows and columns the rock asks for, the rounded row held to the
// grids it is given.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "debris/records.hpp"
#include "debris/rock_surface.hpp"
#include "debris/sharp_shape.hpp"
#include "debris/value_noise.hpp"
#include "kernels/kernel_random.hpp"
#include "kernels/saturating_conversion.hpp"

namespace debris {
namespace {

// Passed to every surface call and folded into each test rock's height and into the frame's t, so
// with 0.25 a gradient of length 0.4 gives t = 0.4 / 0.25 = 1.6.
constexpr float cell_height_scale = 0.25f;

// Compared through bit_cast, so a literal that moves by one unit in the last place fails; the
// streamed float only labels the failure.
TEST(DebrisRockSurface, TheConstantsKeepTheirBits) {
  const struct {
    float value;
    std::uint32_t bits;
  } cases[] = {
      {facet_stretch, 0x3E828F5Cu},       {facet_shape_scale, 0x3F99999Au},   {facet_profile_weight, 0x3E6147AEu},
      {facet_profile_floor, 0xC7C34FF3u}, {facet_warp_weight, 0x3CCCCCCDu},   {steep_height_gain, 0x3F333333u},
      {rounded_stretch, 0x3F0CCCCDu},     {rounded_warp_weight, 0x3E051EB8u}, {hundred_of_draw, 0x32C80000u}};
  for (const auto& c : cases) EXPECT_EQ(std::bit_cast<std::uint32_t>(c.value), c.bits) << c.value;
}

// The grid is half-open on both axes, [0, n): the largest float below 64 is inside, 64 itself is
// not, -0.0 is inside because it compares equal to 0, and NaN on either axis is outside because
// every comparison with it is false.
TEST(DebrisRockSurface, TheBoundsTestTakesTheLastCellButNotTheEdgeNorNaN) {
  const float n = 64.0f, below = std::nextafter(n, 0.0f), nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float x, y;
    bool inside;
  } cases[] = {{0.0f, 0.0f, true},    {below, below, true},  {n, 3.0f, false},   {3.0f, n, false},  {-0.0f, 0.0f, true},
               {-1e-7f, 3.0f, false}, {3.0f, -1e-7f, false}, {nan, 3.0f, false}, {3.0f, nan, false}};
  for (const auto& c : cases) EXPECT_EQ(inside_grid(c.x, c.y, n), c.inside) << c.x << ", " << c.y;
}

// Two warp grids of the given shape, each cell its own value.
struct warp_storage {
  // Both grids are row-major with rows * columns entries, matching the row and column counts
  // handed to warp_grids.
  std::vector<float> a, b;
  std::uint32_t rows, columns;

  // Multiplies each index by an odd constant with 32-bit wraparound, keeps the top 24 bits and
  // scales by 2^-23, giving values in [-1, 1) that differ from cell to cell; index 0 gives -1.0 in
  // both grids, since 7 >> 8 is 0.
  warp_storage(std::uint32_t rows_, std::uint32_t columns_) : rows(rows_), columns(columns_) {
    for (std::uint32_t i = 0; i < rows * columns; ++i) {
      a.push_back(static_cast<float>((i * 2654435761u) >> 8) * 0x1p-23f - 1.0f);
      b.push_back(static_cast<float>((i * 2246822519u + 7u) >> 8) * 0x1p-23f - 1.0f);
    }
  }
  // Every cell holds the same pair of values, so a surface over these grids does not depend on
  // where it samples; the size is multiplied in std::size_t so the product cannot wrap.
  warp_storage(std::uint32_t rows_, std::uint32_t columns_, float value_a, float value_b)
      : a(std::size_t{rows_} * columns_, value_a),
        b(std::size_t{rows_} * columns_, value_b),
        rows(rows_),
        columns(columns_) {}
  // The view only points into a and b, so the storage must outlive every surface call that uses
  // it.
  warp_grids view() const { return {a.data(), b.data(), rows, columns}; }
};

DebrisParticle rock(float cx, float cy, float size, std::uint32_t seed, float gx, float gy) {
  DebrisParticle p{};
  p.cell_position = {cx, cy};
  p.seed = seed;
  p.size_in_cells = size;
  p.relative_size = 0.6f;
  p.rock_height = 0.3f * size * cell_height_scale;
  p.gradient = {gx, gy};
  p.slope = std::sqrt(gx * gx + gy * gy);
  p.base_height = 5.0f;
  return p;
}

// The gradient points along x so the direction has no zero division, but 1e-24 squared underflows
// to 0 in float, making the computed slope 0; slope is therefore set back to 1e-24 by hand.
DebrisParticle flat_rock(float cx, float cy, float size, std::uint32_t seed) {
  DebrisParticle p = rock(cx, cy, size, seed, 1.0e-24f, 0.0f);
  p.slope = 1.0e-24f;
  return p;
}

// The cells of a square around the particle, as the rasterizers lay them out.
template <typename Visit>
void for_each_cell(const DebrisParticle& p, Visit visit) {
  // Integer arithmetic on the truncated size: 10.5 gives n = 10, side 15 and half 7; 4.0 gives
  // side 7 and half 3. Columns run fastest, and positions stay fractional because the rock's
  // centre is.
  const auto n = static_cast<std::uint32_t>(p.size_in_cells), side = 6 * n / 5 + 3;
  const auto half = static_cast<float>(side / 2);
  for (std::uint32_t k = 0; k < side * side; ++k)
    visit((p.cell_position.x - half) + static_cast<float>(k % side),
          (p.cell_position.y - half) + static_cast<float>(k / side));
}

// Relative tolerance of 1e-4, becoming an absolute 1e-4 when the expected value is below 1 in
// size.
bool agrees(float actual, double expected) {
  return std::abs(actual - expected) <= 1e-4 * std::max(1.0, std::abs(expected));
}

TEST(DebrisRockSurface, OnFlatGroundTheFacetedRockIsUnstretchedAndStandsAtItsHeight) {
  const warp_storage warp(512, 256, 0.4f, -0.1f);
  for (const DebrisParticle& p : {flat_rock(20.3f, 30.7f, 10.5f, 991831012u), flat_rock(7.0f, 9.5f, 4.0f, 0u)}) {
    SharpShape a, b;
    make_particle_shapes(p.seed, a, b);
    // Every cell of a faceted rock carries one value: the fourth draw of the seed's stream, after
    // three advances.
    std::uint32_t state = kernel_random::start_state(p.seed);
    kernel_random::advance(state);
    kernel_random::advance(state);
    kernel_random::advance(state);
    const float value = kernel_random::value(state);
    for_each_cell(p, [&](float x, float y) {
      const double du = std::floor(x) + 0.5 - p.cell_position.x, dv = std::floor(y) + 0.5 - p.cell_position.y;
      // Centres the shape at 0.5 and squeezes size / 1.2 cells into one unit with the sign
      // flipped, so an offset of +size / 1.2 cells maps to -0.5.
      const auto u = static_cast<float>(0.5 - du * 1.2 / p.size_in_cells);
      const auto v = static_cast<float>(0.5 - dv * 1.2 / p.size_in_cells);
      const double ma = shape_value(a, u, v), mb = shape_value(b, u, v);
      const double f = 0.22 * (ma + mb + std::min(ma, mb));
      if (f < -0.9) return;  // the profile's fall to its floor magnifies rounding
      // Negative sums are compressed by f / (f + 1), so f = -0.5 gives -1; the guard above skips f
      // near -1, where this diverges.
      const double profile = f >= 0 ? f : f / (f + 1);
      // The warp grids hold 0.4 and -0.1 everywhere, so wherever the rock samples them the warp
      // adds the same constant, written here as a fixed number.
      const double z = p.base_height + p.rock_height * (profile + 0.025 * 0.3);
      const rock_sample sample = faceted_surface(x, y, p, a, b, warp.view(), cell_height_scale);
      // An ASSERT inside the lambda returns only from the lambda, so a failing cell skips its
      // value check but the loop goes on to the next cell.
      ASSERT_PRED2(agrees, sample.z, z) << x << ", " << y;
      ASSERT_EQ(sample.value, value);
    });
  }
}

TEST(DebrisRockSurface, OnFlatGroundTheRoundedRockIsUnstretchedAndStandsAtItsHeight) {
  const warp_storage warp(512, 256, 0.4f, -0.1f);
  for (const DebrisParticle& p : {flat_rock(20.3f, 30.7f, 10.5f, 991831012u), flat_rock(7.0f, 9.5f, 4.0f, 0u)}) {
    std::uint32_t state = kernel_random::start_state(p.seed);
    // The first four raw draws offset the two noise lookups and the sixth gives the rock's value;
    // the fifth is left unused here.
    std::uint32_t draw[6];
    for (std::uint32_t& d : draw) d = kernel_random::raw_draw(state);
    const double s = p.size_in_cells;
    // The height falls as relative_size grows: with 0.6 and size 10.5 it is 0.24 * 10.5 * 0.25 =
    // 0.63.
    const double height = (0.3 - 0.1 * p.relative_size) * s * cell_height_scale;
    for_each_cell(p, [&](float x, float y) {
      const double du = std::floor(x) + 0.5 - p.cell_position.x, dv = std::floor(y) + 0.5 - p.cell_position.y;
      const auto offset = [&](int k) { return static_cast<float>(draw[k]) * hundred_of_draw; };
      // The flat rock's gradient lies along x, so its along axis is du and its across axis is dv.
      const float across = static_cast<float>(dv / s) * 1.5f, along = static_cast<float>(du / s) * 1.5f;
      const double noise_a = value_noise(across + offset(0), along + offset(1));
      const double noise_b = value_noise(across + offset(2), along + offset(3));
      const double sx = du + 0.1 * s * (noise_a + 0.7 * 0.4), sy = dv + 0.1 * s * (noise_b + 0.7 * -0.1);
      // e is 1 on an ellipse of radius sqrt(0.1) * s around the warped offset; inside it the cap
      // is the dome sqrt(1 - e), outside it drops to -10.
      const double e = (sx * sx + sy * sy) / (0.1 * s * s);
      if (std::abs(e - 1) < 1e-3) return;  // the cap's rim
      const double cap = e > 1 ? -10 : std::sqrt(1 - e);
      const double z = p.base_height + height * (cap + 0.13 * 0.3);
      const rock_sample sample = rounded_surface(x, y, p, warp.view(), cell_height_scale);
      ASSERT_PRED2(agrees, sample.z, z) << x << ", " << y;
      ASSERT_EQ(sample.value, kernel_random::unit_value(draw[5]));
    });
  }
}

// Each rock is probed at four points on a diagonal through its centre, one fractional, and both
// surfaces must come out NaN at every point.
TEST(DebrisRockSurface, NaNSlopesAndEmptySizesGiveSurfacesThatAreNotNumbers) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const warp_storage warp(512, 256);
  DebrisParticle nan_slope = rock(30.0f, 40.0f, 8.0f, 5u, nan, nan), nan_window = nan_slope;
  nan_window.gradient = {0.5f, nan};
  nan_window.slope = nan;
  const DebrisParticle empty = rock(30.0f, 40.0f, 0.0f, 5u, 0.3f, -0.2f);
  for (const DebrisParticle& p : {nan_slope, nan_window, empty}) {
    SharpShape a, b;
    make_particle_shapes(p.seed, a, b);
    for (const float dx : {-3.0f, 0.0f, 0.25f, 2.0f}) {
      const float x = p.cell_position.x + dx, y = p.cell_position.y - dx;
      EXPECT_TRUE(std::isnan(faceted_surface(x, y, p, a, b, warp.view(), cell_height_scale).z)) << dx;
      EXPECT_TRUE(std::isnan(rounded_surface(x, y, p, warp.view(), cell_height_scale).z)) << dx;
    }
  }
}

// Where each rasterizer samples the warp grids, restated from the algorithm without any limit on the row.
struct warp_cell {
  std::uint32_t row, column;
};

// ex and ey are the gradient's unit direction, along and across are the cell-centre offset
// projected on it and on its perpendicular, and t is the slope in units of cell_height_scale.
struct frame_of_cell {
  float ex, ey, along, across, t;
};

// Kept in float and grouped as written because the resulting cells are matched against exact grid
// reads, and rounding done another way could land on a neighbouring cell. Gradient (0.3, 0.4) with
// slope 0.5 and offset (1, 0) gives direction (0.6, 0.8), along 0.6, across -0.8 and t 2.
frame_of_cell frame(float x, float y, const DebrisParticle& p) {
  const float ex = p.gradient.x * (1.0f / p.slope), ey = p.gradient.y * (1.0f / p.slope);
  const float du = std::floor(x) + (0.5f - p.cell_position.x), dv = std::floor(y) + (0.5f - p.cell_position.y);
  return {ex, ey, du * ex + dv * ey, dv * ex - du * ey, p.slope / cell_height_scale};
}

// Confines v to [0, m - 1], so with m = 16 an input of 20 becomes 15 and -3 becomes 0; NaN comes
// out as 0, since std::min returns the NaN and std::max then returns its first argument, 0.
float clamped(float v, float m) { return std::max(0.0f, std::min(v, m - 1.0f)); }

// The row is the first draw times m plus a clamped bend term, capped at 2m - 1, so faceted reads
// never leave a grid of 2m rows; the column is centred at m / 2, 8 for m = 16, and capped at m -
// 1.
warp_cell faceted_cell(float x, float y, const DebrisParticle& p, std::uint32_t m) {
  const frame_of_cell f = frame(x, y, p);
  const float s = p.size_in_cells, stretched = f.along + 0.255f * f.t * f.along;
  const float e = 0.5f - stretched * (1.0f / s);
  const float bend = (e - e * e) * (1.0f - 1.0f / (1.0f + 6.0f * f.t)) + stretched * (1.0f / s);
  std::uint32_t state = kernel_random::start_state(p.seed);
  const float d = kernel_random::draw(state), mf = static_cast<float>(m);
  const float last = static_cast<float>(m - 1), centre = static_cast<float>(m / 2);
  const float row = d * mf + clamped(bend * last + centre, mf);
  const float column = clamped(f.across * last * (1.0f / s) + centre, mf);
  return {std::min(kernels::saturating_uint32(row), 2 * m - 1), std::min(kernels::saturating_uint32(column), m - 1)};
}

// Here the row adds 7 * m times the fifth draw to a clamped term and has no cap, so it can run
// past 2m rows; only the column is held below m.
warp_cell rounded_cell(float x, float y, const DebrisParticle& p, std::uint32_t m) {
  const frame_of_cell f = frame(x, y, p);
  const float s = p.size_in_cells, along = f.along + 0.55f * f.t * f.along;
  std::uint32_t state = kernel_random::start_state(p.seed);
  float u5 = 0.0f;
  for (int k = 0; k < 5; ++k) u5 = kernel_random::draw(state);
  const float mf = static_cast<float>(m), centre = static_cast<float>(m / 2);
  const float row = clamped(along * (1.0f / s) * mf + centre, mf) + 7.0f * mf * u5;
  const float column = clamped(f.across * (1.0f / s) * mf + centre, mf);
  return {kernels::saturating_uint32(row), kernels::saturating_uint32(column)};
}

// Both grids read at the cell: the surface over grids that hold the cell's values everywhere.
template <typename Surface>
void expect_sampled_at(const warp_storage& warp, warp_cell cell, Surface surface) {
  const std::size_t offset = std::size_t{cell.row} * warp.columns + cell.column;
  // Every cell of the uniform grids holds the values read at the cell under test, and the warp
  // grids' own values differ from cell to cell, so equal bits mean the surface read that cell in
  // both grids.
  const warp_storage uniform(warp.rows, warp.columns, warp.a[offset], warp.b[offset]);
  const float z = surface(warp.view()), expected = surface(uniform.view());
  ASSERT_EQ(std::bit_cast<std::uint32_t>(z), std::bit_cast<std::uint32_t>(expected))
      << "row " << cell.row << ", column " << cell.column;
}

TEST(DebrisRockSurface, RocksSampleTheWarpGridsWhereTheyAskAndTheRoundedRowStaysInTheGridsGiven) {
  constexpr std::uint32_t m = 16;
  const warp_storage short_grids(2 * m, m), long_grids(8 * m, m);  // exactly sized: reads past them are caught
  std::uint32_t rounded_rows_cut = 0;
  // Sixty rocks vary direction, steepness from 0 to 3.2, size from 2 to 24.8 and centre; the 1e-3
  // keeps the gradient non-zero when the steepness is 0.
  for (std::uint32_t r = 0; r < 60; ++r) {
    const float angle = static_cast<float>(r) * 0.7f, steepness = static_cast<float>(r % 9) * 0.4f;
    const float cx = 20.0f + static_cast<float>(r % 7) * 0.37f, cy = 25.0f - static_cast<float>(r % 5) * 0.61f;
    const DebrisParticle p = rock(cx, cy, 2.0f + static_cast<float>(r % 13) * 1.9f, r * 2654435761u >> 1,
                                  steepness * std::cos(angle), steepness * std::sin(angle) + 1e-3f);
    SharpShape a, b;
    make_particle_shapes(p.seed, a, b);
    for_each_cell(p, [&](float x, float y) {
      const auto faceted = [&](const warp_grids& w) { return faceted_surface(x, y, p, a, b, w, cell_height_scale).z; };
      const auto rounded = [&](const warp_grids& w) { return rounded_surface(x, y, p, w, cell_height_scale).z; };
      const warp_cell facet = faceted_cell(x, y, p, m), round = rounded_cell(x, y, p, m);
      expect_sampled_at(short_grids, facet, faceted);
      expect_sampled_at(long_grids, facet, faceted);
      // The long grids hold 8m rows, so every rounded row must stay below that bound.
      ASSERT_LT(round.row, 8 * m);
      expect_sampled_at(long_grids, round, rounded);
      // With only 2m rows, the rounded rock must read the last row in place of any row beyond it.
      expect_sampled_at(short_grids, {std::min(round.row, 2 * m - 1), round.column}, rounded);
      rounded_rows_cut += round.row > 2 * m - 1 ? 1 : 0;
    });
  }
  // Makes sure the cut is actually exercised, not merely allowed.
  EXPECT_GT(rounded_rows_cut, 1000u) << "the short grids cut many rounded rows";
}

// Steepness reaches 8 and sizes reach 37.8 on the module-sized 512 by 256 grids, and every cell's
// rounded surface must stay finite.
TEST(DebrisRockSurface, RoundedRocksStayInsideTheModulesGrids) {
  const warp_storage warp(512, 256);
  for (std::uint32_t r = 0; r < 200; ++r) {
    const float steepness = static_cast<float>(r % 11) * 0.8f;
    const DebrisParticle p = rock(30.5f, 30.5f, 1.0f + static_cast<float>(r % 17) * 2.3f, r * 747796405u >> 1,
                                  steepness, -0.5f * steepness + 1e-3f);
    for_each_cell(p, [&](float x, float y) {
      ASSERT_TRUE(std::isfinite(rounded_surface(x, y, p, warp.view(), cell_height_scale).z));
    });
  }
}

}  // namespace
}  // namespace debris

// Saltation, per source cell: sand lifted in proportion to the wind exposure, carried in short random hops along
// the wind, which wrap around the grid, and dropped bilinearly over the four nearest cells, clamped to the grid.
// Both the pick-up and the drop go into sand_delta, in fixed point, so the sand's total changes only by rounding.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "kernels/kernel_random.hpp"
#include "kernels/saturating_conversion.hpp"
#include "kernels/scaled_fixed_point_sums.hpp"
#include "periodic_grid.hpp"

namespace arrakis {

inline constexpr int max_hops = 16;
// At most this fraction of the cell height scale k is lifted per iteration, at full exposure.
inline constexpr float lift_per_scale = 0.5f;
// The jitter's length and its direction where the draws give none.
inline constexpr float jitter_length = 0.25f;
inline constexpr point undirected_jitter{jitter_length, 0.0f};

// min(sand, max(k / 2 x exposure, 0)): never more than the sand present, which may be negative and then sheds a
// negative amount. The maximum ignores NaN, so a NaN exposure (k = 0) lifts nothing from sand of 0 or more.
inline float lifted_sand(float sand, float exposure, float cell_height_scale) {
  return std::fmin(sand, std::fmax((cell_height_scale * lift_per_scale) * exposure, 0.0f));
}

// The generator state of source cell (x, y) in iteration n: x + W (y + n H), modulo 2^32; 0 is replaced.
inline std::uint32_t saltation_start_state(std::uint32_t x, std::uint32_t y, grid_extent extent,
                                           std::uint32_t iteration) {
  return kernel_random::start_state(x + extent.width * (y + iteration * extent.height));
}

// A vector of length 0.25 along (u2 - 0.5, u3 - 0.5); along the prevailing wind when both are exactly 0.5.
inline point jitter_of(float u2, float u3) {
  const float dx = u2 - 0.5f;
  const float dy = u3 - 0.5f;
  if (dx == 0.0f && dy == 0.0f) return undirected_jitter;
  const float length = std::sqrt(dx * dx + dy * dy);
  return {jitter_length * dx / length, jitter_length * dy / length};
}

// What a grain draws once for all its hops.
struct hop_draws {
  float length;   // L, the factor of the wind in every hop, in [0.4, 1]
  point jitter;   // j, added to every hop
  point start;    // a random point of the source cell
  float stretch;  // F in [0, 20], the factor of a hop from a cell of exposure exactly 0.0
};

inline hop_draws draw_hops(std::uint32_t state, std::uint32_t x, std::uint32_t y) {
  const float u1 = kernel_random::draw(state);
  const float u2 = kernel_random::draw(state);
  const float u3 = kernel_random::draw(state);
  const float u4 = kernel_random::draw(state);
  const float u5 = kernel_random::draw(state);
  const float u6 = kernel_random::draw(state);
  return {0.4f + 0.6f * u1,
          jitter_of(u2, u3),
          {static_cast<float>(x) + 0.99f * u4, static_cast<float>(y) + 0.99f * u5},
          20.0f * u6};
}

// Where a grain from cell `source` lands: it hops along the wind of the cell it stands in while that cell is
// fully exposed, at most 16 times; the first hop from a cell of exposure below 1 is its last, stretched by F
// when the exposure is exactly 0.0 (full shelter).
inline point landing_point(const hop_draws& d, std::size_t source, grid_extent extent, const float* exposure,
                           const float* wind_x, const float* wind_y) {
  const float period_x = extent.period_x();
  const float period_y = extent.period_y();
  point p = d.start;
  std::size_t c = source;
  for (int hop = 0; hop < max_hops; ++hop) {
    const float e = exposure[c];
    const float f = e == 0.0f ? d.stretch : 1.0f;
    p.x = wrap_coordinate((p.x + period_x) + f * (d.length * wind_x[c] + d.jitter.x), period_x);
    p.y = wrap_coordinate((p.y + period_y) + f * (d.length * wind_y[c] + d.jitter.y), period_y);
    c = cell_of(p, extent);
    if (e < 1.0f) break;
  }
  return p;
}

// The largest magnitude that a cell of the row lifts, 0 for none.
inline float largest_lift_of_row(const float* sand, const float* exposure, std::uint32_t width,
                                 float cell_height_scale) {
  float largest = 0.0f;
  for (std::uint32_t x = 0; x < width; ++x)
    largest = std::fmax(largest, std::fabs(lifted_sand(sand[x], exposure[x], cell_height_scale)));
  return largest;
}

// The fixed point of the pending change: a cell takes its own pick-up and at most one part of every grain.
inline kernels::fixed_point_scale saltation_scale(float largest_lift, grid_extent extent) {
  return kernels::fixed_point_scale::for_terms(largest_lift, std::uint64_t{extent.width} * extent.height + 1);
}

// The grids one grain reads and the pending change it adds to, in the units of the launch's scale.
struct saltation_grids {
  const float* sand;
  const float* exposure;
  const float* wind_x;
  const float* wind_y;
  std::int64_t* sand_delta;
};

// The grain of source cell (x, y) in iteration n. Other grains add into the same cells of sand_delta at the same
// time: as integers, so that the sums do not depend on their order. A grain that lifts nothing is skipped: it
// would add only zeros.
inline void saltate(std::uint32_t x, std::uint32_t y, std::uint32_t iteration, grid_extent extent,
                    float cell_height_scale, const kernels::fixed_point_scale& scale, const saltation_grids& grids) {
  const std::size_t source = offset_of(x, y, extent);
  const float lifted = lifted_sand(grids.sand[source], grids.exposure[source], cell_height_scale);
  if (lifted == 0.0f) return;
  const hop_draws d = draw_hops(saltation_start_state(x, y, extent, iteration), x, y);
  kernels::add_units(grids.sand_delta[source], -scale.units_of(lifted));

  const bilinear_drop drop =
      drop_at(landing_point(d, source, extent, grids.exposure, grids.wind_x, grids.wind_y), extent);
  const std::size_t corner = offset_of(drop.ix, drop.iy, extent);
  const float near_x = 1.0f - drop.tx;
  const float near_y = 1.0f - drop.ty;
  const auto add = [&](std::size_t c, float weight) {
    kernels::add_units(grids.sand_delta[c], scale.units_of(weight * lifted));
  };
  add(corner, near_x * near_y);
  add(corner + 1, drop.tx * near_y);
  add(corner + extent.width, near_x * drop.ty);
  add(corner + extent.width + 1, drop.tx * drop.ty);
}

}  // namespace arrakis

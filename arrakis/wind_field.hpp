// The wind over the dune grid, per cell: the prevailing wind bent by the slope of the blurred surface, and the
// exposure to it, from how steeply the terrain rises along the wind's path upwind.
#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "periodic_grid.hpp"
#include "stencils/neighbourhood.hpp"

namespace arrakis {

struct wind {
  float x;
  float y;
};

// The wind always blows along increasing column.
inline constexpr wind prevailing_wind{1.0f, 0.0f};

// Turns the Scharr sums into a height difference per cell length.
inline constexpr float scharr_per_cell = 0.03125f;
// A deflection whose quarter length exceeds this is cut to it: length 6.
inline constexpr float deflection_quarter_limit = 1.5f;

inline constexpr int trace_steps = 16;
// Rises per cell length, as fractions of the cell height scale k: up to the first a cell is open to the wind,
// from the second on it is sheltered.
inline constexpr float open_rise = 0.1f;
inline constexpr float sheltering_rise = 0.27f;
// sheltering_rise - open_rise in single precision, not 0.17: full shelter then comes out exactly 0.0 for the
// usual k, which the saltation's test for an exposure of exactly 0.0 relies on.
inline constexpr float shelter_ramp = 0.17000002f;
static_assert(std::bit_cast<std::uint32_t>(shelter_ramp) == 0x3E2E147Cu);

// The unit wind at cell (x, y): the prevailing wind minus the deflection by the Scharr slope of blurred_height,
// whose neighbourhood is clamped at the grid's edges. Where the difference has no direction (zero, too short to
// measure, or not finite, as when k is 0), the cell keeps the prevailing wind, so the trace always has a step.
inline wind wind_at(std::uint32_t x, std::uint32_t y, grid_extent extent, const float* blurred_height,
                    float inv_cell_height_scale) {
  const stencils::clamped_rows rows(blurred_height, y, extent.height, extent.width);
  const std::int64_t left = x > 0 ? x - 1 : 0;
  const std::int64_t right = x + 1 < extent.width ? x + 1 : x;
  const stencils::window b = stencils::window_at(rows, left, x, right);
  const float gx = 3.0f * (((b.ne() + b.se()) - b.nw()) - b.sw()) + 10.0f * (b.e() - b.w());
  const float gy = 3.0f * (((b.sw() + b.se()) - b.nw()) - b.ne()) + 10.0f * (b.s() - b.n());

  const float scale = inv_cell_height_scale * scharr_per_cell;
  float dx = scale * gx;
  float dy = scale * gy;
  const float quarter_length = std::sqrt(dx * dx + dy * dy) * 0.25f;
  if (quarter_length > deflection_quarter_limit) {
    const float shortening = deflection_quarter_limit / quarter_length;
    dx = dx * shortening;
    dy = dy * shortening;
  }

  const float vx = prevailing_wind.x - dx;
  const float vy = prevailing_wind.y - dy;
  const float length = std::sqrt(vx * vx + vy * vy);
  if (!(length > 0.0f) || !std::isfinite(length)) return prevailing_wind;
  return {vx / length, vy / length};
}

// The steepest rise above cell (x, y), in height per cell length, over 16 steps of one cell length against the
// wind (which wraps around the grid), at least 0. The winds of every cell the trace visits must be written.
inline float upwind_rise(std::uint32_t x, std::uint32_t y, grid_extent extent, const float* height, const float* wind_x,
                         const float* wind_y) {
  const float period_x = extent.period_x();
  const float period_y = extent.period_y();
  const std::size_t own = offset_of(x, y, extent);
  const float own_height = height[own];
  point p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
  std::size_t c = own;
  float rise = 0.0f;
  for (int step = 1; step <= trace_steps; ++step) {
    p.x = wrap_coordinate((p.x - wind_x[c]) + period_x, period_x);
    p.y = wrap_coordinate((p.y - wind_y[c]) + period_y, period_y);
    c = cell_of(p, extent);
    rise = std::fmax(rise, (height[c] - own_height) / static_cast<float>(step));
  }
  return rise;
}

// 1 up to a rise of 0.1 k, falling linearly to 0 at 0.27 k. k = 0 gives NaN, which lifts no sand.
inline float exposure_of(float rise, float cell_height_scale) {
  const float k = cell_height_scale;
  const float q = std::fmax(std::fmin(rise, sheltering_rise * k), open_rise * k);
  return (open_rise * k - q) / (k * shelter_ramp) + 1.0f;
}

}  // namespace arrakis

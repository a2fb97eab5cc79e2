// Wind trail deposition: walkers start at pseudo-random points, follow the wind around the periodic grid and
// splat a weight that rises and falls along the path into the trail grid. Per-walker inline functions that the
// kernel runs and tests call directly.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "kernels/kernel_random.hpp"
#include "periodic_grid.hpp"

namespace arrakis {

inline constexpr float trail_weight_peak = 0.7f;  // the weight at the middle of a path

// What the loop derives from the grid size before the walkers run.
struct trail_walk {
  std::int32_t width, height;
  std::uint32_t steps;  // W / 16
  float midpoint;       // steps / 2
  float scale;          // 2 / steps

  static trail_walk of_size(std::int32_t width, std::int32_t height) {
    const std::uint32_t steps = static_cast<std::uint32_t>(width) >> 4;
    return {width, height, steps, static_cast<float>(steps) * 0.5f, 2.0f / static_cast<float>(steps)};
  }
  // One walker per 256 cells.
  static std::uint64_t walker_count(std::int32_t width, std::int32_t height) {
    return (static_cast<std::uint64_t>(height) * static_cast<std::uint64_t>(width)) >> 8;
  }
};

// Where walker i starts: two draws scaled to the grid, kept below W and H since a draw can be 1.0.
inline point walker_start(std::uint32_t walker, std::int32_t width, std::int32_t height) {
  std::uint32_t state = kernel_random::start_state(walker);
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  const float x = kernel_random::draw(state) * w;
  const float y = kernel_random::draw(state) * h;
  return {std::min(x, std::nextafter(w, 0.0f)), std::min(y, std::nextafter(h, 0.0f))};
}

// The weight of step j: a tent from 0 at the first step to 0.7 at the midpoint.
inline float trail_weight(const trail_walk& walk, std::uint32_t j) {
  return (trail_weight_peak * walk.scale) * (walk.midpoint - std::fabs(walk.midpoint - static_cast<float>(j)));
}

// Spreads weight w over the four cells around point p (cell centres at half-integers), the corner clamped into
// the grid: add(offset, value) receives the four parts in row order.
template <typename Add>
inline void splat(const point& p, float w, std::int32_t width, std::int32_t height, const Add& add) {
  const grid_extent extent{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
  const bilinear_drop drop = drop_at(p, extent);
  const float a = w * (1.0f - drop.tx), b = w * drop.tx;
  const auto top = static_cast<std::int64_t>(offset_of(drop.ix, drop.iy, extent)), bottom = top + width;
  add(top, a * (1.0f - drop.ty));
  add(top + 1, b * (1.0f - drop.ty));
  add(bottom, a * drop.ty);
  add(bottom + 1, b * drop.ty);
}

// Walker i's whole path: each step moves one wind vector on the torus and splats the step's weight. The grid
// needs at least two columns and two rows.
template <typename Add>
inline void walk_trail(std::uint32_t walker, const trail_walk& walk, const float* wind_x, const float* wind_y,
                       const Add& add) {
  const grid_extent extent{static_cast<std::uint32_t>(walk.width), static_cast<std::uint32_t>(walk.height)};
  const float w = extent.period_x(), h = extent.period_y();
  point p = walker_start(walker, walk.width, walk.height);
  std::size_t cell = cell_of(p, extent);
  for (std::uint32_t j = 0; j < walk.steps; ++j) {
    p.x = wrap_coordinate((p.x + wind_x[cell]) + w, w);
    p.y = wrap_coordinate((p.y + wind_y[cell]) + h, h);
    cell = cell_of(p, extent);
    splat(p, trail_weight(walk, j), walk.width, walk.height, add);
  }
}

}  // namespace arrakis

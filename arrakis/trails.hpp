// Wind trail deposition: walkers start at pseudo-random points, follow the wind around the periodic grid and
// splat a weight that rises and falls along the path into the trail grid. Per-walker inline functions that the
// kernel runs and tests call directly.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "kernels/kernel_random.hpp"
#include "kernels/saturating_conversion.hpp"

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

struct trail_point {
  float x, y;
};

// The cell column (or row) holding coordinate v of an axis count cells long; NaN and anything outside land on
// the nearest edge.
inline std::int64_t cell_on_axis(float v, std::int32_t count) {
  return std::clamp(kernels::saturating_int32(v), 0, count - 1);
}

inline std::int64_t cell_offset(const trail_point& p, std::int32_t width, std::int32_t height) {
  return cell_on_axis(p.y, height) * static_cast<std::int64_t>(width) + cell_on_axis(p.x, width);
}

// Where walker i starts: two draws scaled to the grid, kept below W and H since a draw can be 1.0.
inline trail_point walker_start(std::uint32_t walker, std::int32_t width, std::int32_t height) {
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
inline void splat(const trail_point& p, float w, std::int32_t width, std::int32_t height, const Add& add) {
  const float px = p.x - 0.5f, py = p.y - 0.5f;
  const std::int32_t x0 = std::min(std::max(kernels::saturating_int32(std::floor(px)), 0), width - 2);
  const std::int32_t y0 = std::min(std::max(kernels::saturating_int32(std::floor(py)), 0), height - 2);
  const float fx = std::min(std::max(px - static_cast<float>(x0), 0.0f), 1.0f);
  const float fy = std::min(std::max(py - static_cast<float>(y0), 0.0f), 1.0f);
  const float a = w * (1.0f - fx), b = w * fx;
  const std::int64_t top = static_cast<std::int64_t>(y0) * width + x0, bottom = top + width;
  add(top, a * (1.0f - fy));
  add(top + 1, b * (1.0f - fy));
  add(bottom, a * fy);
  add(bottom + 1, b * fy);
}

// Walker i's whole path: each step moves one wind vector on the torus and splats the step's weight. The grid
// needs at least two columns and two rows.
template <typename Add>
inline void walk_trail(std::uint32_t walker, const trail_walk& walk, const float* wind_x, const float* wind_y,
                       const Add& add) {
  const float w = static_cast<float>(walk.width), h = static_cast<float>(walk.height);
  trail_point p = walker_start(walker, walk.width, walk.height);
  std::int64_t cell = cell_offset(p, walk.width, walk.height);
  for (std::uint32_t j = 0; j < walk.steps; ++j) {
    p.x = std::fmod((p.x + wind_x[cell]) + w, w);
    p.y = std::fmod((p.y + wind_y[cell]) + h, h);
    cell = cell_offset(p, walk.width, walk.height);
    splat(p, trail_weight(walk, j), walk.width, walk.height, add);
  }
}

}  // namespace arrakis

// Slope sampling: the terrain under a particle, measured over a window about twice its size, and the height and
// base of the rock that will stand there. The slope-sampling kernel runs sample_slope per particle.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "kernels/saturating_conversion.hpp"
#include "records.hpp"

namespace debris {

// 0.9 of a plane's slope: the window's corner differences overstate it.
inline constexpr float gradient_factor = 0.45f;
// Flattens rocks on twisted ground; 0.16667 as written, not 1/6.
inline constexpr float twist_factor = 0.16667f;
// The slope of flat ground, along the x axis, so the rock's frame stays defined.
inline constexpr float flat_slope = 1.0e-24f;
static_assert(std::bit_cast<std::uint32_t>(gradient_factor) == 0x3EE66666u &&
              std::bit_cast<std::uint32_t>(twist_factor) == 0x3E2AAB8Au &&
              std::bit_cast<std::uint32_t>(flat_slope) == 0x179ABE15u);

// The particle's gradient, slope, rock height and base height from the height grid (N x N, row-major) around it.
// A window that collapses to one column or row (a particle far outside the grid) divides 0 by 0: its gradient is
// not a number, and such a rock raises no cell.
inline void sample_slope(const float* height, std::uint32_t resolution, float cell_height_scale, float slope_scale,
                         DebrisParticle& particle) {
  const float s = particle.size_in_cells;
  const std::int64_t r = std::int64_t{kernels::saturating_int32(s)} + 1;
  const std::int64_t cx = kernels::saturating_int32(particle.cell_position.x);
  const std::int64_t cy = kernels::saturating_int32(particle.cell_position.y);
  const auto clamp = [&](std::int64_t v) { return std::clamp<std::int64_t>(v, 0, std::int64_t{resolution} - 1); };
  const std::int64_t x0 = clamp(cx - r), x1 = clamp(cx + r), y0 = clamp(cy - r), y1 = clamp(cy + r);
  const auto at = [&](std::int64_t y, std::int64_t x) {
    return height[static_cast<std::uint64_t>(y) * resolution + static_cast<std::uint64_t>(x)];
  };
  const float h00 = at(y0, x0), h01 = at(y0, x1), h10 = at(y1, x0), h11 = at(y1, x1), hc = at(clamp(cy), clamp(cx));

  plane_vector gradient{gradient_factor * ((h01 - (h00 + h10)) + h11) / static_cast<float>(x1 - x0),
                        gradient_factor * ((h11 + h10) - (h01 + h00)) / static_cast<float>(y1 - y0)};
  const float twist = std::fabs((h01 + h10) - (h00 + h11));
  particle.rock_height =
      ((0.3f - 0.1f * particle.relative_size) * s * cell_height_scale) / (1.0f + twist_factor * twist * slope_scale);

  const float mean = 0.2f * (((h11 + h10) + (h01 + h00)) + hc);
  const float hi = std::fmax(std::fmax(std::fmax(h00, h01), std::fmax(h10, h11)), hc);
  const float lo = std::fmin(std::fmin(std::fmin(h00, h01), std::fmin(h10, h11)), hc);
  particle.base_height = hc - 0.25f * std::fabs(0.5f * (hi + lo) - mean);

  float slope = std::sqrt(gradient.x * gradient.x + gradient.y * gradient.y);
  if (slope == 0.0f) {
    gradient = {flat_slope, 0.0f};
    slope = flat_slope;
  }
  particle.gradient = gradient;
  particle.slope = slope;
}

}  // namespace debris

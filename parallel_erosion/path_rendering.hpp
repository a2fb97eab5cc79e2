// Rendering one particle's path of one flow launch: the height it carves at each point, its carried material,
// and each point's weighted change.
#pragma once

#include <cstdint>

#include <sycl/sycl.hpp>

#include "particle.hpp"

namespace parallel_erosion {

// What the path rendering of a level reads besides the particle.
struct path_constants {
  float slope_scale;  // K: turns a height difference between neighbouring cells into a slope
  float cell_size;    // R = 1 / K: a cell's width in grid height units
  float level_erosion_strength;
  float erosion_strength;
  float slope_factor;
  float tan_slope_limit;
  float tan_flat;
  float tan_band;
  float flat_deposition;
  float band_deposition;
  float capacity_blend;
};

// Renders the particle's latest points in order, updating its carried state; add(point, value, weight) receives
// each point's contribution.
template <typename Add>
void render_path(Particle& p, const path_constants& k, const Add& add) {
  const int n = p.steps;
  const auto h = [&](int j) { return p.heights[sycl::clamp(j, 0, n - 1)]; };
  for (int i = 0; i < n; ++i) {
    const float g = h(i);
    const float slope = (h(i - 1) - h(i + 1)) * 0.5f * k.slope_scale;
    const float downhill_slope = sycl::fmax(slope, 0.0f);
    const float fill_share =
        downhill_slope * k.slope_factor < k.tan_slope_limit ? 1.0f : 0.5f / (4.0f * downhill_slope + 1.0f);
    const float mean3 = (h(i - 1) + g + h(i + 1)) * 0.33333334f;
    const float mean5 = (h(i - 2) + h(i - 1) + g + h(i + 1) + h(i + 2)) * 0.2f;
    const float concavity = sycl::fmax(sycl::fmax(mean3 - g, mean5 - g), 0.0f);
    const float smoothed = mean3 < g && mean5 < g ? mean5 : sycl::fmin(mean3, g);
    const float depth =
        k.level_erosion_strength * (1.0f - k.capacity_blend) * (smoothed - 0.95f * h(i + 2) - 0.05f * h(n - 1)) +
        0.15f * k.capacity_blend * k.erosion_strength * k.cell_size;
    float fill = concavity * fill_share;
    if (p.sediment > depth + concavity) {
      if (0.8f * k.tan_band < slope && slope < 1.25f * k.tan_band)
        fill = fill + sycl::fmin(depth, 0.25f * p.sediment * k.band_deposition);
      if (slope < k.tan_flat) {
        const float flatness = downhill_slope < 0.1f * k.tan_flat ? 100.0f : 1.0f;
        fill = fill + sycl::fmin(depth, 0.15f * p.sediment * flatness * k.flat_deposition);
      }
    }
    const float base = smoothed - depth;
    const float carved = base + sycl::fmin(sycl::fmin(p.sediment, fill), 0.9f * (p.carved_height - base));
    // A point above the one before keeps only 5 % of its excess.
    const float clip = sycl::fmin(0.95f * (p.previous_height - carved), 0.0f);
    p.previous_height = p.carved_height;
    p.carved_height = carved + clip;
    const float delta = p.carved_height - g;
    p.sediment = delta < 0.0f ? sycl::fmax(p.sediment - delta, 0.0f) : sycl::fmax(p.sediment - 1.05f * delta, 0.0f);

    const bool end_point = i == 0 || i == n - 1;
    float value = p.stuck ? 0.0f : (end_point ? 0.5f * delta : 2.0f * delta);
    const std::int32_t weight = p.stuck || end_point ? 1 : 2;
    if (p.rises[i] > 0.0f) value = sycl::fmax(value, p.rises[i]);
    add(i, value, weight);
  }
}

}  // namespace parallel_erosion

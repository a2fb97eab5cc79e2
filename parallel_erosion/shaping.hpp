// The shaping step's change of one cell from its clamped 3 x 3 neighbourhood: smoothing, a cut-back of steep
// slopes, and a floor at the drop-weighted mean drop to the lower neighbours.
#pragma once

#include <sycl/sycl.hpp>

#include "stencils/neighbour_order.hpp"
#include "stencils/neighbourhood.hpp"

namespace parallel_erosion {

using stencils::diagonal_weight;

// 1 / (4 + 4 x the weight of a diagonal neighbour).
inline constexpr float neighbour_mean_factor = 0.1464472f;

// A neighbour lower than the cell by more than these many cell widths passes its flow mask on (a slope of
// about 19.68 degrees, over an edge or over a diagonal).
inline constexpr float mask_drop_edge = 0.35773504f;
inline constexpr float mask_drop_diagonal = 0.50591373f;

// The smoothing term's factor on the Laplacian, -0.02 (1 - sharpness): it smooths below a sharpness of 1 and
// sharpens above it.
[[gnu::always_inline]] inline float smoothing_factor(float sharpness) { return 0.02f * sharpness - 0.02f; }

// Where a level's step stays bounded. Its strength scales a lowering floored at the mean drop, which is an upwind
// step whose Courant number is the strength: at most 1. Its smoothing, h - weight (h - neighbour mean) with weight
// strength x gain x -smoothing_factor, is an explicit diffusion step: stable up to a weight of 2 / (1 - the
// smallest eigenvalue of the neighbour mean), which alternates along one axis, -4 x diagonal_weight x
// neighbour_mean_factor.
inline constexpr float largest_level_shape_strength = 1.0f;
inline constexpr float largest_smoothing_weight = 2.0f / (1.0f + 4.0f * diagonal_weight * neighbour_mean_factor);

// What the shaping step reads besides the neighbourhood.
struct shaping_constants {
  float cell_ratio;  // a cell's width in grid height units
  float sharpness;   // the shape factor
  float gain;        // the level's smoothing gain
};

// The unscaled change of the cell of window z: raising is not bounded, lowering is at most the mean drop.
[[gnu::always_inline]] inline float shaping_change(const stencils::window& z, const shaping_constants& k) {
  const float h = z.centre();
  // Over the neighbours lower than the cell; the others add exact zeros, which keeps the loop free of branches.
  float drop_sum = 0.0f, weighted_drop_sum = 0.0f;
  for (const float neighbour : {z.n(), z.s(), z.w(), z.e(), z.nw(), z.ne(), z.sw(), z.se()}) {
    const float drop = sycl::fmax(h - neighbour, 0.0f);
    drop_sum += drop / k.cell_ratio;
    weighted_drop_sum += drop / k.cell_ratio * drop;
  }
  const float mean_drop = drop_sum > 0.0f ? weighted_drop_sum / drop_sum : 0.0f;
  const float gx = ((z.ne() + 2.0f * z.e() + z.se()) - (z.nw() + 2.0f * z.w() + z.sw())) * 0.125f;
  const float gy = ((z.sw() + 2.0f * z.s() + z.se()) - (z.nw() + 2.0f * z.n() + z.ne())) * 0.125f;
  const float gradient = sycl::sqrt(gx * gx + gy * gy);
  const float laplacian = h - neighbour_mean_factor * ((z.n() + z.s() + z.w() + z.e()) +
                                                       diagonal_weight * (z.nw() + z.ne() + z.sw() + z.se()));
  const float s2 = k.sharpness * k.sharpness;
  const float slope = k.sharpness * ((1.0f - 0.9f * s2) * gradient + 0.9f * s2 * mean_drop);
  const float change = k.gain * laplacian * smoothing_factor(k.sharpness) -
                       30.0f * sycl::fmax(slope - k.cell_ratio, 0.0f) -
                       0.7f * sycl::fmax(slope - 0.3f * k.cell_ratio, 0.0f);
  return sycl::fmax(change, -mean_drop);
}

// The flow mask the cell of height window z takes on from mask window m: its own, raised to that of every
// neighbour it stands above steeply.
[[gnu::always_inline]] inline float spread_mask(const stencils::window& m, const stencils::window& z,
                                                float cell_ratio) {
  const float edge = z.centre() - mask_drop_edge * cell_ratio;
  const float diagonal = z.centre() - mask_drop_diagonal * cell_ratio;
  float spread = m.centre();
  const auto take = [&](float neighbour, float threshold, float neighbour_mask) {
    spread = neighbour < threshold ? sycl::fmax(spread, neighbour_mask) : spread;
  };
  take(z.n(), edge, m.n());
  take(z.s(), edge, m.s());
  take(z.w(), edge, m.w());
  take(z.e(), edge, m.e());
  take(z.nw(), diagonal, m.nw());
  take(z.ne(), diagonal, m.ne());
  take(z.sw(), diagonal, m.sw());
  take(z.se(), diagonal, m.se());
  return spread;
}

}  // namespace parallel_erosion

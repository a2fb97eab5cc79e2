// Per-cell rules of a thermal iteration: the 3 x 3 height window, its slope, the weathering law, the push of the
// closing iterations, and the weighted drops by which loose material leaves a cell and reaches its neighbours.
#pragma once

#include <bit>
#include <cstdint>
#include <sycl/sycl.hpp>

#include "stencils/neighbour_order.hpp"
#include "stencils/neighbourhood.hpp"

namespace thermal {

using stencils::clamped_rows;
using stencils::columns_first;
using stencils::diagonal_weight;
using stencils::inside_grid_only;
using stencils::rows_first;
using stencils::window;

// Scharr derivative weights, 10/32 across the centre line and 3/32 across the corners.
inline constexpr float scharr_axial_weight = 0.3125f;
inline constexpr float scharr_corner_weight = 0.09375f;

// The steepest drop counts at 70 % against the gradient.
inline constexpr float steepest_drop_share = 0.7f;

// Weathered amount per unit of the law and of cell size: regular iterations, and the closing ones (one unit in
// the last place below the float nearest 0.00264).
inline constexpr float regular_production = 0.0044f;
inline constexpr float closing_production = std::bit_cast<float>(0x3b2d03d9u);

// The convexity compares a cell with the mean of its neighbours: 1/6 of each axial and 1/12 of each diagonal one.
inline constexpr float convexity_axial_share = 0.16666667f;
inline constexpr float convexity_diagonal_share = 0.083333336f;

// Loose material damps weathering, which stops under a layer 1 / 0.15 cell sizes thick.
inline constexpr float damping_per_loose_cell = 0.15f;

// Share of its released material a cell gives away per iteration.
inline constexpr float regular_step = 0.2f;
inline constexpr float closing_step = 0.14f;

// max and min as SYCL defines them for floats (y when x < y, else x; no promise for NaN): one instruction each,
// where fmax and fmin need three.
[[gnu::always_inline]] inline float larger(float x, float y) { return x < y ? y : x; }
[[gnu::always_inline]] inline float smaller(float x, float y) { return y < x ? y : x; }

// Scharr gradient (gx towards higher columns, gy towards higher rows) and the slope in height units per cell.
struct slope_sample {
  float gx;
  float gy;
  float slope;
};

[[gnu::always_inline]] inline slope_sample slope_at(const window& h) {
  const float gx = scharr_axial_weight * (h.at(0, 1) - h.at(0, -1)) +
                   scharr_corner_weight * ((h.at(-1, 1) + h.at(1, 1)) - (h.at(-1, -1) + h.at(1, -1)));
  const float gy = scharr_axial_weight * (h.at(1, 0) - h.at(-1, 0)) +
                   scharr_corner_weight * ((h.at(1, -1) + h.at(1, 1)) - (h.at(-1, -1) + h.at(-1, 1)));
  const float c = h.centre();
  const float axial = larger(larger(larger(c - h.at(-1, 0), c - h.at(0, -1)), c - h.at(0, 1)), c - h.at(1, 0));
  const float diagonal =
      diagonal_weight * larger(larger(larger(c - h.at(-1, -1), c - h.at(-1, 1)), c - h.at(1, -1)), c - h.at(1, 1));
  const float steepest = larger(larger(axial, diagonal), 0.0f);
  return {gx, gy, larger(sycl::sqrt(gx * gx + gy * gy), steepest_drop_share * steepest)};
}

// What a level's run fixes for the weathering of every cell.
struct weathering_law {
  float inverse_cell_scale;
  float talus_slope;  // in world units
  float curvature_excess;
  float curvature_ramp;
  float cell_scale;  // cell size in height units
  float erosion_rate;
};

// The amount weathered off a cell of window h whose slope is s in world units and which carries loose material:
// nothing up to the talus slope, then growing with slope and convexity, damped by the loose layer, and never more
// than the slope in height units.
[[gnu::always_inline]] inline float weathered_amount(const window& h, float s, float loose, const weathering_law& law,
                                                     float production) {
  const float flat = 1.0f - law.curvature_excess;
  float rate = 0.0f;
  if (!(s <= law.talus_slope)) {
    const float axial_sum = ((h.at(-1, 0) + h.at(0, -1)) + h.at(0, 1)) + h.at(1, 0);
    const float diagonal_sum = ((h.at(-1, -1) + h.at(-1, 1)) + h.at(1, -1)) + h.at(1, 1);
    const float convexity = law.inverse_cell_scale * ((h.centre() - axial_sum * convexity_axial_share) -
                                                      diagonal_sum * convexity_diagonal_share);
    const float ridge = flat + 1.6f * law.curvature_excess;
    const float shape = convexity > 0.0f
                            ? ridge * (1.0f + law.curvature_excess * convexity * (7.0f + 13.0f * law.curvature_excess))
                            : flat;
    rate = flat + law.curvature_ramp * (shape * s - flat);
  }
  const float damping = larger(1.0f - damping_per_loose_cell * law.inverse_cell_scale * loose, 0.0f);
  return smaller(damping * production * rate * law.cell_scale * law.erosion_rate, law.cell_scale * s);
}

// The factor from the gradient to the push of a cell steeper than half the talus slope: (talus / s)^3 above the
// talus slope, talus / s up to it (so between half the talus slope and the talus slope the push exceeds the
// gradient and the material moves uphill).
[[gnu::always_inline]] inline float push_factor(float s, float talus_slope) {
  const float q = talus_slope / s;
  return s > talus_slope ? q * q * q : q;
}

// The sum of a cell's positive weighted drops drop(n) towards its neighbours, in the given order.
template <typename Order, typename Drop>
[[gnu::always_inline]] inline float weighted_drop_sum(const Drop& drop) {
  return Order::sum([&](auto n) __attribute__((always_inline)) { return larger(n.weight * drop(n), 0.0f); });
}

// The material that reaches column c from its neighbours: each neighbour n with a positive drop sum gives its
// released amount (its loose material, at most its drop sum) times its weighted drop towards the cell,
// drop_towards_cell(n), over its drop sum.
template <typename Drop>
[[gnu::always_inline]] inline float received_material(const clamped_rows& descent, const clamped_rows& loose,
                                                      std::int64_t c, const Drop& drop_towards_cell) {
  return columns_first::sum([&](auto n) __attribute__((always_inline)) {
    const float drops = descent.at(n.dr, c + n.dc);
    const float released = smaller(loose.at(n.dr, c + n.dc), drops);
    return drops > 0.0f ? larger(n.weight * drop_towards_cell(n), 0.0f) * released / drops : 0.0f;
  });
}

}  // namespace thermal

// One shaping pass: every cell sinks by an amount that grows with its slope and its convexity, never by more than
// the steepest drop to a neighbour, and a cell below all its neighbours rises.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include <sycl/sycl.hpp>

#include "fractional_power.hpp"
#include "frame/value_ranges.hpp"
#include "shaping_schedule.hpp"
#include "stencils/neighbourhood.hpp"

namespace thermal_shaper {

// What every cell of one pass uses.
struct pass_constants {
  float slope_x;           // s / 32: a Scharr difference across two cells into a slope
  float slope_y;           // -s / 32, for differences taken from the row below to the row above
  float convexity;         // t s: convexity into slope
  float weight;            // w: the pass's weight times the strength
  float negative_slope;    // -s: the steepest drop into a slope, as a lowering
  float per_height;        // o: slope back into height
  float convexity_weight;  // t: convexity into height, for the cells worked out in height units
};

// The weights 3, 10, 3 sum to 16, two cells apart.
inline constexpr float scharr_normalisation = 0.03125f;

inline pass_constants make_pass_constants(const slope_scale& scale, float convexity_weight, float weight) {
  return {scale.per_slope * scharr_normalisation,
          scale.per_slope * -scharr_normalisation,
          convexity_weight * scale.per_slope,
          weight,
          -scale.per_slope,
          scale.per_height,
          convexity_weight};
}

inline constexpr float scharr_corner = 3.0f;
inline constexpr float scharr_edge = 10.0f;
// The slope response reaches 1/2 at a slope of 1 / slope_response_scale.
inline constexpr float slope_response_scale = 0.1f;
inline constexpr float slope_response_exponent = 0.7071f;
// Convexity: edge neighbours count 1 and diagonal ones 1/sqrt(2), normalised to a total of 1.
inline constexpr float edge_convexity_weight = 0.14644662f;      // (2 - sqrt 2) / 4
inline constexpr float diagonal_convexity_weight = 0.10355339f;  // (sqrt 2 - 1) / 4
// Drops to diagonal neighbours count per unit distance: the single-precision value of the decimal 0.7071.
inline constexpr float diagonal_distance_weight = 0.7071f;

// 0 on the flat, 1/2 at a slope of 10, rising towards 1 on steeper slopes.
inline float slope_response(float slope) {
  if (!(slope > 0.0f)) return 0.0f;
  const float q = pow_fraction(slope_response_scale * slope, slope_response_exponent);
  return 1.0f - 1.0f / (q + 1.0f);
}

// The Scharr differences of a window: gx from west to east, gy from south to north.
struct scharr_differences {
  float gx, gy;
};

[[gnu::always_inline]] inline scharr_differences scharr_of(const stencils::window& z) {
  return {scharr_corner * ((z.ne() - (z.nw() + z.sw())) + z.se()) + scharr_edge * (z.e() - z.w()),
          scharr_corner * ((z.ne() + z.nw()) - (z.se() + z.sw())) + scharr_edge * (z.n() - z.s())};
}

// The slope in the level's slope units: s times the height difference per cell.
[[gnu::always_inline]] inline float scaled_slope(const scharr_differences& g, const pass_constants& k) {
  const float px = k.slope_x * g.gx;
  const float py = k.slope_y * g.gy;
  return sycl::sqrt(px * px + py * py);
}

[[gnu::always_inline]] inline float convexity_of(const stencils::window& z) {
  return (z.centre() - edge_convexity_weight * (((z.w() + z.n()) + z.e()) + z.s())) -
         diagonal_convexity_weight * ((z.se() + z.sw()) + (z.ne() + z.nw()));
}

// The largest drop to a neighbour per unit distance; negative when the cell lies below all its neighbours.
[[gnu::always_inline]] inline float steepest_drop_of(const stencils::window& z) {
  const float h = z.centre();
  const float diagonal_drop = std::max(std::max(h - z.nw(), h - z.ne()), std::max(h - z.sw(), h - z.se()));
  const float edge_drop = std::max(std::max(h - z.n(), h - z.w()), std::max(h - z.e(), h - z.s()));
  return std::max(diagonal_distance_weight * diagonal_drop, edge_drop);
}

inline constexpr float largest_float = std::numeric_limits<float>::max();

// The cell's height after the pass; mask weighs the lowering when Masked. Inlined into every call, so that the
// row loop vectorises. NaN where the slope scale s carries the lowering or the capped drop beyond the float range
// (a slope whose square overflows, an infinite lowering times a weight or mask of 0, a steepest drop times s that
// overflows): shape_row works such cells out again in height units.
template <bool Masked>
[[gnu::always_inline]] inline float shaped_height(const stencils::window& z, const pass_constants& k, float mask) {
  const float slope = scaled_slope(scharr_of(z), k);
  const float demand = std::max(slope + k.convexity * convexity_of(z), 0.0f);
  float lowering = (slope_response(slope) * -demand) * k.weight;
  if constexpr (Masked) lowering *= mask;
  const float cap = steepest_drop_of(z) * k.negative_slope;
  const float shaped = z.centre() + std::max(lowering, cap) * k.per_height;
  return within(lowering, -largest_float, largest_float) && within(cap, -largest_float, largest_float)
             ? shaped
             : std::numeric_limits<float>::quiet_NaN();
}

// The same pass worked out in height units, for a cell whose slope scale s carries shaped_height's arithmetic
// beyond the float range: the slope response saturates at 1 (it is 1 in floats long before the slope overflows),
// the lowering is the response times the height difference per cell plus t times the convexity, times the weight
// (none where the mask is 0), and the cap is the steepest drop itself, as o x s is 1.
template <bool Masked>
inline float shaped_height_in_height_units(const stencils::window& z, const pass_constants& k, float mask) {
  const scharr_differences g = scharr_of(z);
  const float slope_per_cell = sycl::hypot(g.gx, g.gy) * scharr_normalisation;
  const float demand = std::max(slope_per_cell + k.convexity_weight * convexity_of(z), 0.0f);
  float lowering = (slope_response(scaled_slope(g, k)) * -demand) * k.weight;
  if constexpr (Masked) lowering = mask > 0.0f ? lowering * mask : 0.0f;
  return z.centre() + std::max(lowering, -steepest_drop_of(z));
}

// Row y of a pass from z (rows x columns, row-major) into out; mask (same size) is read only when Masked. Border
// cells see their own row or column where a neighbour is missing.
template <bool Masked>
inline void shape_row(const float* z, float* out, const float* mask, std::int32_t rows, std::int32_t columns,
                      std::int32_t y, const pass_constants& k) {
  const stencils::clamped_rows heights(z, y, rows, columns);
  const float* mask_row = Masked ? mask + std::int64_t{y} * columns : nullptr;
  float* out_row = out + std::int64_t{y} * columns;
  const auto cell = [&](std::int64_t x, std::int64_t left, std::int64_t right, auto) __attribute__((always_inline)) {
    out_row[x] = shaped_height<Masked>(stencils::window_at(heights, left, x, right), k, Masked ? mask_row[x] : 1.0f);
  };
  stencils::for_each_cell_in_row(y, rows, columns, cell);
  // Rare, so looked for once per row: the cells that did not come out finite are worked out again in height units.
  if (all_within(out_row, 1, columns, -largest_float, largest_float)) return;
  for (std::int64_t x = 0; x < columns; ++x)
    if (!sycl::isfinite(out_row[x]))
      out_row[x] = shaped_height_in_height_units<Masked>(
          stencils::window_at(heights, std::max<std::int64_t>(x, 1) - 1, x, std::min<std::int64_t>(x + 1, columns - 1)),
          k, Masked ? mask_row[x] : 1.0f);
}

// Submits one pass over a rows x columns grid from in to out, a work-item per row; returns without waiting.
template <bool Masked>
void submit_shaping_pass(sycl::queue& queue, const float* in, float* out, const float* mask, std::int32_t rows,
                         std::int32_t columns, const pass_constants& k);

}  // namespace thermal_shaper

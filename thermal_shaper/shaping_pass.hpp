// One shaping pass: every cell sinks by an amount that grows with its slope and its convexity, never by more than
// the steepest drop to a neighbour, and a cell below all its neighbours rises.
#pragma once

#include <algorithm>
#include <cstdint>

#include <sycl/sycl.hpp>

#include "fractional_power.hpp"
#include "shaping_schedule.hpp"
#include "stencils/neighbourhood.hpp"

namespace thermal_shaper {

// What every cell of one pass uses.
struct pass_constants {
  float slope_x;         // s / 32: a Scharr difference across two cells into a slope
  float slope_y;         // -s / 32, for differences taken from the row below to the row above
  float convexity;       // t s: convexity into slope
  float weight;          // w: the pass's weight times the strength
  float negative_slope;  // -s: the steepest drop into a slope, as a lowering
  float per_height;      // o: slope back into height
};

inline pass_constants make_pass_constants(const slope_scale& scale, float convexity_weight, float weight) {
  constexpr float scharr_normalisation = 0.03125f;  // the weights 3, 10, 3 sum to 16, two cells apart
  return {scale.per_slope * scharr_normalisation, scale.per_slope * -scharr_normalisation,
          convexity_weight * scale.per_slope,     weight,
          -scale.per_slope,                       scale.per_height};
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

// The cell's height after the pass; mask weighs the lowering when Masked. Inlined into every call, so that the
// row loop vectorises.
template <bool Masked>
[[gnu::always_inline]] inline float shaped_height(const stencils::window& z, const pass_constants& k, float mask) {
  const float gx = scharr_corner * ((z.ne() - (z.nw() + z.sw())) + z.se()) + scharr_edge * (z.e() - z.w());
  const float gy = scharr_corner * ((z.ne() + z.nw()) - (z.se() + z.sw())) + scharr_edge * (z.n() - z.s());
  const float px = k.slope_x * gx;
  const float py = k.slope_y * gy;
  const float slope = sycl::sqrt(px * px + py * py);
  const float convexity = (z.centre() - edge_convexity_weight * (((z.w() + z.n()) + z.e()) + z.s())) -
                          diagonal_convexity_weight * ((z.se() + z.sw()) + (z.ne() + z.nw()));
  const float demand = std::max(slope + k.convexity * convexity, 0.0f);
  float lowering = (slope_response(slope) * -demand) * k.weight;
  if constexpr (Masked) lowering *= mask;
  const float h = z.centre();
  const float diagonal_drop = std::max(std::max(h - z.nw(), h - z.ne()), std::max(h - z.sw(), h - z.se()));
  const float edge_drop = std::max(std::max(h - z.n(), h - z.w()), std::max(h - z.e(), h - z.s()));
  const float steepest_drop = std::max(diagonal_distance_weight * diagonal_drop, edge_drop);
  return h + std::max(lowering, steepest_drop * k.negative_slope) * k.per_height;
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
}

// Submits one pass over a rows x columns grid from in to out, a work-item per row; returns without waiting.
template <bool Masked>
void submit_shaping_pass(sycl::queue& queue, const float* in, float* out, const float* mask, std::int32_t rows,
                         std::int32_t columns, const pass_constants& k);

}  // namespace thermal_shaper

// The compose kernel's work on one row: the colour that a batch's walks carried into each visited cell is blended
// into the cell's three colours, the working heights rise along the paths, and the walks' accumulators start again
// from zero for the next batch.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include <sycl/sycl.hpp>

#include "colour_sums.hpp"
#include "flow/drainage.hpp"
#include "kernels/scaled_fixed_point_sums.hpp"

namespace color_transport {

// The constants of one batch's compose kernel.
struct compose_weights {
  float carried;          // A: weight of the colour the walks carried, per visit
  float own;              // B: weight of the cell's own colour
  float blend_rate;       // k: the fraction of the step toward the blend that a batch takes
  float raise_per_visit;  // working height gained per visit
};

// The grids that the compose kernel reads and writes, as pointers to their first cells: all of one range, row-major,
// none overlapping another. The sums are in the fixed point of the batch's scale.
struct compose_grids {
  std::uint32_t* visits;
  std::int64_t* sum1;
  std::int64_t* sum2;
  std::int64_t* sum3;
  float* colour1;
  float* colour2;
  float* colour3;
  float* heights;
};

namespace detail {

// One channel of a visited cell, inv being 1 / (A w + B): c + k ((A s + B c) / (A w + B) - c), every fused
// multiply-add of it rounded once (the negated operands are exact).
inline float blended_colour(float c, float s, float inv, const compose_weights& weights) {
  const float t = sycl::fma(weights.carried, s, c * weights.own);
  const float e = sycl::fma(-inv, t, c);
  return sycl::fma(-weights.blend_rate, e, c);
}

// Saying that the grids never overlap lets the loop vectorise. Returns the largest magnitude of the new colours, as
// bits.
inline std::uint32_t compose_cells(std::uint32_t* __restrict visits, std::int64_t* __restrict sum1,
                                   std::int64_t* __restrict sum2, std::int64_t* __restrict sum3,
                                   float* __restrict colour1, float* __restrict colour2, float* __restrict colour3,
                                   float* __restrict heights, std::size_t count, compose_weights weights,
                                   kernels::fixed_point_scale scale) {
  std::uint32_t largest = 0;
  for (std::size_t x = 0; x < count; ++x) {
    const float w = flow::visit_total(visits[x]);
    const float d = sycl::fma(weights.carried, w, weights.own);
    // A cell no walk visited keeps its colours, and so does one whose blend has no positive weight (B is negative
    // for a carry_bias above about 1.0428): dividing by it would make them infinite or NaN.
    const bool blends = w > 0.0f && d > 0.0f;
    const float inv = 1.0f / d;
    colour1[x] = blends ? blended_colour(colour1[x], scale.value_of(sum1[x]), inv, weights) : colour1[x];
    colour2[x] = blends ? blended_colour(colour2[x], scale.value_of(sum2[x]), inv, weights) : colour2[x];
    colour3[x] = blends ? blended_colour(colour3[x], scale.value_of(sum3[x]), inv, weights) : colour3[x];
    heights[x] = sycl::fma(weights.raise_per_visit, w, heights[x]);
    visits[x] = 0;
    sum1[x] = 0;
    sum2[x] = 0;
    sum3[x] = 0;
    const std::uint32_t cell_largest =
        std::max(std::max(magnitude_bits(colour1[x]), magnitude_bits(colour2[x])), magnitude_bits(colour3[x]));
    largest = std::max(largest, cell_largest);
  }
  return largest;
}

}  // namespace detail

// The compose kernel on row `row` of grids that are `columns` wide, whose sums are in units of scale; returns the
// largest magnitude of the row's new colours, as bits: what the next batch's walks can carry.
inline std::uint32_t compose_row(const compose_grids& grids, std::size_t row, std::size_t columns,
                                 const compose_weights& weights, const kernels::fixed_point_scale& scale) {
  const std::size_t start = row * columns;
  return detail::compose_cells(grids.visits + start, grids.sum1 + start, grids.sum2 + start, grids.sum3 + start,
                               grids.colour1 + start, grids.colour2 + start, grids.colour3 + start,
                               grids.heights + start, columns, weights, scale);
}

}  // namespace color_transport

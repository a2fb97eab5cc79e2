// The last step of the hybrid ambient occlusion: the occlusion brought up from the coarse levels, merged at full
// resolution with what only the full-size grids show. A cell above its smoothed base height or on a convex spot
// is brightened, a cell below it or in a hollow is darkened, a sloped cell is darkened; no value leaves above 1.
#pragma once

#include <cmath>
#include <cstdint>

#include "float_exponential.hpp"
#include "parameters.hpp"
#include "simd/wide_vectors.hpp"
#include "stencils/neighbourhood.hpp"

namespace lighting {

// Per merge, from the record and the pyramid.
struct merge_gains {
  float detail;     // per stored height between a cell and its smoothed base
  float curvature;  // per stored height of the curvature, in widths of the cells of the level below the root
  float strength;   // of curvature and slope, growing with the levels built
};

// level_columns is the column count of the level below the root, not the root's: the curvature is weighed in
// that level's cells. levels_built counts the root.
inline merge_gains merge_gains_of(const Parameters& params, std::uint64_t level_columns, std::int32_t levels_built) {
  const float s = static_cast<float>(level_columns) * params.height_scale;
  const float r = 1.0f / params.extent;
  return {(s * 0.04f) * r, s * r, 0.3f * static_cast<float>(levels_built - 1)};
}

// The merged occlusion of the cell at the centre of h (the root's heights), from its smoothed base height, the
// vertical component of its normal and its upsampled occlusion. The weights are lopsided on purpose: detail above
// the base counts twice as much as detail below it, hollows three times as much as ridges.
[[gnu::always_inline]] inline float merged_occlusion(const stencils::window& h, float base_height, float normal_z,
                                                     float occlusion, const merge_gains& g) {
  const float t = g.detail * (h.centre() - base_height);
  const float detail = t > 0.0f ? t * 1.7f : t * 0.85f;
  const float edges = h.w() + h.n() + h.e() + h.s();
  const float corners = h.ne() + h.nw() + h.sw() + h.se();
  // The height less a sixth of the edge sum and a twelfth of the corner sum: positive on ridges and peaks.
  const float laplacian = std::fma(corners, -0.083333336f, std::fma(-0.16666667f, edges, h.centre()));
  const float k = 0.7f * std::fmin(std::fmax(laplacian * g.curvature, -0.5f), 0.5f);
  const float e = std::fma(k * g.strength, k > 0.0f ? 0.5f : 1.5f, detail);
  const float darkening = float_exp(std::fma(g.strength, std::fma(normal_z, 0.7f, -0.7f), std::fmin(e, 0.0f)));
  return std::fmin(1.0f, ((e > 0.0f ? 1.0f + e : 1.0f) * occlusion) * darkening);
}

// The root's grids, whole and of one size.
struct merge_grids {
  const float* heights;
  const float* base_heights;
  const float* normal_z;
  float* occlusion;  // read and rewritten
};

namespace detail {

// Row r of a rows x columns root: every cell's occlusion merged, a missing neighbour at the grid's edges taken
// from the cell's own row or column.
[[gnu::always_inline]] inline void merge_cells_of_row(const merge_grids& g, std::int64_t r, std::int64_t rows,
                                                      std::int64_t columns, const merge_gains& gains) {
  const stencils::clamped_rows heights(g.heights, r, rows, columns);
  const std::int64_t first = r * columns;
  const float* base_heights = g.base_heights + first;
  const float* normal_z = g.normal_z + first;
  float* occlusion = g.occlusion + first;
  const auto cell = [&](std::int64_t c, std::int64_t left, std::int64_t right, auto) __attribute__((always_inline)) {
    const stencils::window h = stencils::window_at(heights, left, c, right);
    occlusion[c] = merged_occlusion(h, base_heights[c], normal_z[c], occlusion[c], gains);
  };
  stencils::for_each_cell_in_row(r, rows, columns, cell);
}

// The row in the build's vectors and in 512-bit ones: the merge is bound by its exponential's double arithmetic,
// which the wider vectors do in half the instructions.
inline void merge_row_narrow(const merge_grids& g, std::int64_t r, std::int64_t rows, std::int64_t columns,
                             const merge_gains& gains) {
  merge_cells_of_row(g, r, rows, columns, gains);
}
SIMD_WIDE_VECTOR_TARGET inline void merge_row_wide(const merge_grids& g, std::int64_t r, std::int64_t rows,
                                                   std::int64_t columns, const merge_gains& gains) {
  merge_cells_of_row(g, r, rows, columns, gains);
}

}  // namespace detail

// Row r of a rows x columns root merged, in the widest vectors the CPU has.
inline void merge_row(const merge_grids& g, std::int64_t r, std::int64_t rows, std::int64_t columns,
                      const merge_gains& gains) {
  if (simd::has_wide_vectors())
    detail::merge_row_wide(g, r, rows, columns, gains);
  else
    detail::merge_row_narrow(g, r, rows, columns, gains);
}

}  // namespace lighting

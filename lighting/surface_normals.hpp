// The unit surface normal of each cell of a height grid, from Scharr differences over its clamped 3 x 3
// neighbourhood, and the row loop that hands each one on.
#pragma once

#include <cmath>
#include <cstdint>

#include <sycl/sycl.hpp>

#include "parameters.hpp"
#include "stencils/neighbourhood.hpp"

namespace lighting {

// Per submission: the factors of the two differences and the vertical component before normalising. Both
// factors are -height_scale, so that the normal leans against the rise along columns and along rows alike.
struct normal_factors {
  float sx;
  float sy;
  float nz;
};

// nz = 32 x extent / width: the differences weigh 16 per side over two cells, so this keeps the normal that of the
// surface in world units.
inline normal_factors normal_factors_of(const Parameters& params) {
  return {-params.height_scale, -params.height_scale, (params.extent * 32.0f) / static_cast<float>(params.width)};
}

struct unit_normal {
  float x;
  float y;
  float z;
};

// The unit normal of the cell at the centre of h; a normal without length (or a NaN one) is (0, 0, 0) scaled.
// At the grid's edges the clamped window makes the difference span one cell, which is kept unrescaled.
[[gnu::always_inline]] inline unit_normal surface_normal(const stencils::window& h, const normal_factors& k) {
  const float gx = 3.0f * h.ne() + 10.0f * h.e() + 3.0f * h.se() - 3.0f * h.nw() - 10.0f * h.w() - 3.0f * h.sw();
  const float gy = 3.0f * h.sw() + 10.0f * h.s() + 3.0f * h.se() - 3.0f * h.nw() - 10.0f * h.n() - 3.0f * h.ne();
  const float nx = k.sx * gx;
  const float ny = k.sy * gy;
  const float nz = k.nz;
  const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
  const float f = length > 0.0f ? 1.0f / length : 0.0f;
  return {f * nx, f * ny, f * nz};
}

// Row r of a rows x columns height grid: store(c, normal) for every column. The interior of the row runs as one
// vector loop.
template <typename Store>
[[gnu::always_inline]] inline void surface_normal_row(const float* heights, std::int64_t r, std::int64_t rows,
                                                      std::int64_t columns, const normal_factors& k,
                                                      const Store& store) {
  const stencils::clamped_rows grid(heights, r, rows, columns);
  stencils::for_each_cell_in_row(
      r, rows,
      columns, [&](std::int64_t c, std::int64_t left, std::int64_t right, auto) __attribute__((always_inline)) {
        store(c, surface_normal(stencils::window_at(grid, left, c, right), k));
      });
}

}  // namespace lighting

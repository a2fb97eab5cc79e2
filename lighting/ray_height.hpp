// The terrain height that a shadow ray meets at a 16.16 position: bilinear between cell centres, extrapolated
// linearly from the first two cells below an axis's low edge and held at the last cell's value beyond its high
// edge.
#pragma once

#include <cstdint>

#include <sycl/sycl.hpp>

#include "line_walk.hpp"

namespace lighting {

inline constexpr float fixed_unit = 0x1p-16f;  // one 16.16 unit in cells

// The cell-centred coordinate of a fixed-point one and its two bracketing cells within [0, side - 1].
struct axis_sample {
  std::int32_t low, high;
  float t;  // weight of high; negative below the low edge
};

inline axis_sample axis_sample_of(std::int32_t v, std::int32_t side) {
  const float f = sycl::fma(static_cast<float>(v), fixed_unit, -0.5f);
  const std::int32_t i = f < 0.0f ? 0 : static_cast<std::int32_t>(f);
  const std::int32_t low = sycl::min(i, side - 1);
  return {low, sycl::min(i + 1, side - 1), f - static_cast<float>(low)};
}

// H at the samples of both axes over the side x side row-major grid heights: a sweep samples the axis its lines
// step along once per step for all of them.
inline float ray_height(const float* heights, std::int32_t side, const axis_sample& sx, const axis_sample& sy) {
  const float* low_row = heights + std::int64_t{sy.low} * side;
  const float* high_row = heights + std::int64_t{sy.high} * side;
  const float top = (1.0f - sx.t) * low_row[sx.low] + sx.t * low_row[sx.high];
  const float bottom = (1.0f - sx.t) * high_row[sx.low] + sx.t * high_row[sx.high];
  return top + sy.t * (bottom - top);
}

// H(x, y) over the side x side row-major grid heights.
inline float ray_height(const float* heights, std::int32_t side, std::int32_t x, std::int32_t y) {
  return ray_height(heights, side, axis_sample_of(x, side), axis_sample_of(y, side));
}

}  // namespace lighting

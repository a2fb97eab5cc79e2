// The bilinear reading of a row-major grid at a point given in sample coordinates (sample (c, r) sits at (c, r)),
// clamped at the edges: points past the last sample take the edge value, points in (-1, 0) extrapolate linearly
// from the first two samples, as the fractions are not clamped.
#pragma once

#include <cstdint>

#include <sycl/sycl.hpp>

#include "kernels/saturating_conversion.hpp"

namespace kernels {

// The two samples along one axis of count samples that a coordinate blends, and its fraction from the first.
struct edge_clamped_pair {
  std::int64_t first, second;
  float fraction;
};

// The coordinate truncated toward zero (saturating) gives the first sample, clamped into the axis; the second is
// the next one, clamped at the far edge, and at -1 or below the first sample again. count is at least 1.
inline edge_clamped_pair edge_clamped_samples(float coordinate, std::int64_t count) {
  const std::int64_t k = saturating_int32(coordinate);
  const std::int64_t first = sycl::min<std::int64_t>(sycl::max<std::int64_t>(k, 0), count - 1);
  const std::int64_t second = sycl::min<std::int64_t>(sycl::max<std::int64_t>(k, -1) + 1, count - 1);
  return {first, second, coordinate - static_cast<float>(first)};
}

// The value at (u, v) of a width x height grid: a lerp along v of two lerps along u, in that order of
// operations. T is float or a vector of floats.
template <typename T>
T edge_clamped_bilinear(const T* grid, std::int64_t width, std::int64_t height, float u, float v) {
  const edge_clamped_pair x = edge_clamped_samples(u, width);
  const edge_clamped_pair y = edge_clamped_samples(v, height);
  const T* row0 = grid + y.first * width;
  const T* row1 = grid + y.second * width;
  const T r0 = (1.0f - x.fraction) * row0[x.first] + x.fraction * row0[x.second];
  const T r1 = (1.0f - x.fraction) * row1[x.first] + x.fraction * row1[x.second];
  return r0 + y.fraction * (r1 - r0);
}

}  // namespace kernels

// The bilinear reading of a row-major grid at a point given in sample coordinates (sample (c, r) sits at (c, r)),
// clamped at the edges: points past the last sample take the edge value, points in (-1, 0) extrapolate linearly
// from the first two samples, as the fractions are not clamped.
#pragma once

#include <cstdint>
#include <limits>
#include <type_traits>

#include <sycl/sycl.hpp>

#include "kernels/saturating_conversion.hpp"
#include "simd/lane_vectors.hpp"

namespace kernels {

// The two samples along one axis of count samples that a coordinate blends, and its fraction from the first.
template <typename Index>
struct edge_clamped_pair {
  Index first, second;
  float fraction;
};

// The coordinate truncated toward zero (saturating) gives the first sample, clamped into the axis; the second is
// the next one, clamped at the far edge, and at -1 or below the first sample again. count is at least 1. Index
// holds count; 32 bits make vector loops much cheaper than 64 where the caller knows its grids fit.
template <typename Index = std::int64_t>
[[gnu::always_inline]] inline edge_clamped_pair<Index> edge_clamped_samples(float coordinate,
                                                                            std::type_identity_t<Index> count) {
  // Counts beyond 32 bits clamp like 2^32 - 1: the first sample stops at 2^31 - 1 either way.
  const auto slots = static_cast<std::uint32_t>(
      sycl::min<std::int64_t>(count, std::int64_t{std::numeric_limits<std::uint32_t>::max()}));
  const std::uint32_t slot = slot_axis(slots)(coordinate);  // at most 2^31 - 1
  const auto first = static_cast<Index>(slot);
  const Index second = coordinate <= -1.0f ? first : sycl::min<Index>(first + 1, count - 1);
  return {first, second, coordinate - static_cast<float>(static_cast<std::int32_t>(slot))};
}

// The value at (u, v) of a width x height grid: a lerp along v of two lerps along u, in that order of
// operations. T is float or a vector of floats; Index holds width x height.
template <typename Index = std::int64_t, typename T>
[[gnu::always_inline]] inline T edge_clamped_bilinear(const T* grid, std::type_identity_t<Index> width,
                                                      std::type_identity_t<Index> height, float u, float v) {
  const edge_clamped_pair<Index> x = edge_clamped_samples<Index>(u, width);
  const edge_clamped_pair<Index> y = edge_clamped_samples<Index>(v, height);
  const T* row0 = grid + y.first * width;
  const T* row1 = grid + y.second * width;
  const T r0 = (1.0f - x.fraction) * row0[x.first] + x.fraction * row0[x.second];
  const T r1 = (1.0f - x.fraction) * row1[x.first] + x.fraction * row1[x.second];
  return r0 + y.fraction * (r1 - r0);
}

// Eight points at once, on grids of at most INT32_MAX samples: each lane gets the bits of edge_clamped_bilinear.
// The texel indices and fractions depend only on the grid's size, so grids of one size share them.
struct edge_clamped_lanes {
  simd::int8 first, second;
  simd::float8 fraction;
};

inline edge_clamped_lanes edge_clamped_samples(simd::float8 coordinate, std::int32_t count) {
  const simd::int8 first = slot_axis(static_cast<std::uint32_t>(count))(coordinate);
  const simd::int8 second = coordinate <= -1.0f ? first : __builtin_elementwise_min(first + 1, simd::int8(count - 1));
  return {first, second, coordinate - __builtin_convertvector(first, simd::float8)};
}

// The four texels each lane blends (row-major indices into a grid of the given width) and its two fractions.
struct bilinear_corners {
  simd::int8 top_left, top_right, bottom_left, bottom_right;
  simd::float8 u_fraction, v_fraction;
};

inline bilinear_corners edge_clamped_corners(const edge_clamped_lanes& u, const edge_clamped_lanes& v,
                                             std::int32_t width) {
  const simd::int8 top = v.first * width, bottom = v.second * width;
  return {top + u.first, top + u.second, bottom + u.first, bottom + u.second, u.fraction, v.fraction};
}

inline simd::float8 edge_clamped_bilinear(const float* grid, const bilinear_corners& at) {
  const simd::float8 f = at.u_fraction;
  const simd::float8 r0 = (1.0f - f) * simd::gather(grid, at.top_left) + f * simd::gather(grid, at.top_right);
  const simd::float8 r1 = (1.0f - f) * simd::gather(grid, at.bottom_left) + f * simd::gather(grid, at.bottom_right);
  return r0 + at.v_fraction * (r1 - r0);
}

}  // namespace kernels

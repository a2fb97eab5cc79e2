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

// Eight points at once, on grids of at most INT32_MAX samples and at least two columns: each lane gets the bits of
// edge_clamped_bilinear. The texel indices and fractions depend only on the grid's size, so grids of one size
// share them.
struct edge_clamped_lanes {
  simd::int8 first, second;
  simd::float8 fraction;
};

inline edge_clamped_lanes edge_clamped_samples(simd::float8 coordinate, std::int32_t count) {
  const simd::int8 first = slot_axis(static_cast<std::uint32_t>(count))(coordinate);
  const simd::int8 second = coordinate <= -1.0f ? first : __builtin_elementwise_min(first + 1, simd::int8(count - 1));
  return {first, second, coordinate - __builtin_convertvector(first, simd::float8)};
}

// Along a row of at least two samples, the two samples each lane blends as one pair of neighbours read together:
// the pair starts at the first sample, or one before where that is the last; each side takes the pair's first or
// second sample.
struct edge_clamped_row_pairs {
  simd::int8 start;
  simd::int8 first_from_second, second_from_second;  // lane masks
  simd::float8 fraction;
};

inline edge_clamped_row_pairs edge_clamped_pairs(simd::float8 coordinate, std::int32_t count) {
  const edge_clamped_lanes samples = edge_clamped_samples(coordinate, count);
  const simd::int8 start = __builtin_elementwise_min(samples.first, simd::int8(count - 2));
  return {start, samples.first != start, samples.second != start, samples.fraction};
}

// Where each lane reads a grid of the given width: the pair starts in its two rows, and its two fractions.
struct bilinear_corners {
  simd::int8 top, bottom;
  simd::int8 first_from_second, second_from_second;
  simd::float8 u_fraction, v_fraction;
};

inline bilinear_corners edge_clamped_corners(const edge_clamped_row_pairs& u, const edge_clamped_lanes& v,
                                             std::int32_t width) {
  return {v.first * width + u.start,
          v.second * width + u.start,
          u.first_from_second,
          u.second_from_second,
          u.fraction,
          v.fraction};
}

inline simd::float8 edge_clamped_bilinear(const float* grid, const bilinear_corners& at) {
  const simd::float8 f = at.u_fraction;
  const auto row_lerp = [&](simd::int8 pair_start) {
    simd::float8 left, right;
    simd::gather_pairs(grid, pair_start, left, right);
    const simd::float8 a = at.first_from_second ? right : left, b = at.second_from_second ? right : left;
    return (1.0f - f) * a + f * b;
  };
  const simd::float8 r0 = row_lerp(at.top), r1 = row_lerp(at.bottom);
  return r0 + at.v_fraction * (r1 - r0);
}

}  // namespace kernels

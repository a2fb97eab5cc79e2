// Where an instance's stamp lies: its first column and row on the grid, the part of it that a range of rows and
// the grid's columns keep, and where its values lie in the atlas. Every offset is 64-bit, so that no product of
// sizes wraps.
#pragma once

#include <cstdint>

#include <sycl/sycl.hpp>

#include "kernels/saturating_conversion.hpp"
#include "parameters.hpp"

namespace stamp_instancer {

inline std::uint64_t pixels_per_stamp(const Parameters& params) {
  return std::uint64_t{params.stamp_width} * std::uint64_t{params.stamp_height};
}

// Element of the atlas that holds pixel (column, row) of the stamp.
inline std::uint64_t atlas_offset(std::int32_t stamp, std::uint64_t stamp_pixels, std::uint32_t stamp_width,
                                  std::uint64_t row, std::uint64_t column) {
  return static_cast<std::uint64_t>(stamp) * stamp_pixels + row * stamp_width + column;
}

// The sizes a stamp is placed with, as kernels capture them.
struct stamp_layout {
  std::int64_t width, height;  // of the grid
  std::int64_t stamp_width, stamp_height;
  std::uint64_t stamp_pixels;

  static stamp_layout of(const Parameters& params) {
    return {params.width, params.height, params.stamp_width, params.stamp_height, pixels_per_stamp(params)};
  }
};

// The stamp's pixels [first, end) along one axis that land within [low, high) of the grid, when the stamp's pixel
// 0 lands at origin.
struct pixel_span {
  std::int64_t first, end;
  bool empty() const { return first >= end; }
};

inline pixel_span span_within(std::int64_t origin, std::int64_t pixels, std::int64_t low, std::int64_t high) {
  return {sycl::max<std::int64_t>(0, low - origin), sycl::min<std::int64_t>(pixels, high - origin)};
}

// Where pixel 0 of a stamp of the given size lands for a position: the position truncated toward zero
// (saturating) less half the size, so an odd size centres the stamp on the truncated position and an even one
// puts one more pixel before it.
inline std::int64_t stamp_origin(float position, std::int64_t pixels) {
  return std::int64_t{kernels::saturating_int32(position)} - pixels / 2;
}

}  // namespace stamp_instancer

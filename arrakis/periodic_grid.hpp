// The dune grid as the movers see it: periodic, so that what leaves one edge comes back at the other, while every
// position still lands in a cell inside the grid.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "kernels/saturating_conversion.hpp"

namespace arrakis {

// The grid's columns and rows: the row stride and the periods of the wrap-around.
struct grid_extent {
  std::uint32_t width;
  std::uint32_t height;

  float period_x() const { return static_cast<float>(static_cast<std::int32_t>(width)); }
  float period_y() const { return static_cast<float>(static_cast<std::int32_t>(height)); }
};

// A position in cell lengths: cell (x, y) covers [x, x + 1) x [y, y + 1).
struct point {
  float x;
  float y;
};

// The linear offset of cell (x, y), in 64 bits.
inline std::size_t offset_of(std::uint32_t x, std::uint32_t y, grid_extent extent) {
  return std::size_t{y} * extent.width + x;
}

// fmodf(v, period) for the arguments the movers build: a position in [0, period) plus a period plus a step of at
// most 25 cells on a grid of at least 26, so v lies in [0, 3 period). For a whole period below 2^24 / 3, v and the
// period are multiples of v's last place, so v - period is exact whenever v is at least the period, and at most
// two such subtractions give fmodf's bits without its division loop.
inline float wrap_coordinate(float v, float period) {
  if (v >= period) v -= period;
  if (v >= period) v -= period;
  return v;
}

// The linear offset of the cell that holds p, each coordinate clamped into the grid (NaN to 0), so that a
// position outside the movers' range still reads a cell of the grid.
inline std::size_t cell_of(point p, grid_extent extent) {
  return offset_of(kernels::saturating_index(p.x, extent.width), kernels::saturating_index(p.y, extent.height), extent);
}

// The bilinear spread of something dropped at p (cell centres at half-integers): the corner cell (ix, iy), both clamped
// so that the 2 x 2 block lies in the grid, and the weights tx, ty of the far column and row, clamped to [0, 1], so
// that a point within half a cell of the border puts all of its sand on the border cells.
struct bilinear_drop {
  std::uint32_t ix, iy;
  float tx, ty;
};

inline float clamped_axis_weight(float v) { return std::fmin(std::fmax(v, 0.0f), 1.0f); }

inline std::uint32_t clamped_corner(float v, std::uint32_t count) {
  return static_cast<std::uint32_t>(
      std::clamp(kernels::saturating_int32(std::floor(v)), 0, static_cast<std::int32_t>(count) - 2));
}

inline bilinear_drop drop_at(point p, grid_extent extent) {
  const float fx = p.x - 0.5f;
  const float fy = p.y - 0.5f;
  const std::uint32_t ix = clamped_corner(fx, extent.width);
  const std::uint32_t iy = clamped_corner(fy, extent.height);
  return {ix, iy, clamped_axis_weight(fx - static_cast<float>(ix)), clamped_axis_weight(fy - static_cast<float>(iy))};
}

}  // namespace arrakis

// What the two colour walks share: the downhill start, the start cell's colour and length factor, the turn toward a
// new direction and the stall limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include <sycl/sycl.hpp>

#include "flow/drainage.hpp"
#include "kernels/bilinear_sample.hpp"

namespace color_transport {

inline constexpr float inertia = 0.9f;  // 0x3F666666: weight of the previous direction
inline constexpr std::int32_t least_stall_limit = 4;

// The three colour channels: row-major grids of the heights' range.
struct colour_channels {
  const float* first;
  const float* second;
  const float* third;
};

struct colour {
  float c1, c2, c3;
};

inline colour colour_at(const colour_channels& channels, std::size_t cell) {
  return {channels.first[cell], channels.second[cell], channels.third[cell]};
}

using flow::turn_order;

// A walk's position and unit direction; it stands in cell (trunc(y), trunc(x)).
struct walker {
  float x, y, dx, dy;

  std::size_t row() const { return static_cast<std::size_t>(y); }
  std::size_t column() const { return static_cast<std::size_t>(x); }
  std::size_t cell(const flow::walk_grid& grid) const {
    return row() * static_cast<std::size_t>(grid.columns) + column();
  }

  void move() {
    x += dx;
    y += dy;
  }

  // Turns toward 0.9 d - g / |g| + 0.7 r, adding the table entry r where the walk's Order says.
  template <turn_order Order>
  void steer(const kernels::height_sample& here, float gradient_length, sycl::vec<float, 2> r) {
    flow::turn<Order>(dx, dy, inertia, here, gradient_length, r);
  }
};

struct walk_start {
  walker at;
  float height;
};

// The walker at start heading downhill, and the height there; none when start is not inside the grid or lies on
// flat ground (or a NaN slope).
inline std::optional<walk_start> start_downhill(const flow::walk_grid& grid, sycl::vec<float, 2> start) {
  const float x = start.x(), y = start.y();
  if (!grid.inside(x, y)) return std::nullopt;
  const kernels::height_sample here = grid.sample(x, y);
  const float length = kernels::gradient_length(here);
  if (!(length > 0.0f)) return std::nullopt;
  return walk_start{{x, y, -here.gx / length, -here.gy / length}, here.height};
}

// The walk-length grid's factor at the walker's cell, or 1 without a grid (null).
inline float length_factor(const float* length_factors, const flow::walk_grid& grid, const walker& w) {
  return length_factors ? length_factors[w.cell(grid)] : 1.0f;
}

// A walk ends after more than this many steps that do not descend: max(trunc(share x walk_length), 4), for a
// walk_length in [0, 2^24].
inline std::int32_t stall_limit(float share, float walk_length) {
  return sycl::max(static_cast<std::int32_t>(share * walk_length), least_stall_limit);
}

}  // namespace color_transport

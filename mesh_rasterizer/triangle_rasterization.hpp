// The per-triangle rasterization that render3_cpu and render3 share: which triangles draw, the part of the grid
// a triangle's box covers, and what a covered cell receives. The two renders differ only in how the cells of a
// box are shared out among work-items.
#pragma once

#include <cmath>
#include <cstdint>

#include <sycl/sycl.hpp>

#include "cell_rasterization.hpp"
#include "geometry.hpp"
#include "kernels/device_atomic.hpp"
#include "kernels/saturating_conversion.hpp"

namespace mesh_rasterizer {

// What a triangle-index cell holds when no triangle covers it: no triangle has this index.
inline constexpr std::uint32_t no_triangle = 0xFFFFFFFFu;

// The cells of the grid in a triangle's box, both ends included; empty when the triangle draws nothing.
struct triangle_box {
  std::int32_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;

  bool empty() const { return x1 < x0 || y1 < y0; }
  std::uint32_t columns() const { return static_cast<std::uint32_t>(x1 - x0 + 1); }
  std::uint64_t cells() const {
    return empty() ? 0 : std::uint64_t{columns()} * static_cast<std::uint32_t>(y1 - y0 + 1);
  }
};

// A triangle as the per-triangle renders draw it: its box in the grid and its enlarged shape. Back faces
// (((P1 - P0) x (P2 - P0)).z > 0), triangles with a coordinate that is not finite and triangles wholly outside
// the grid get an empty box. The box is clamped in float, before any conversion.
struct boxed_triangle {
  triangle_box box;
  enlarged_triangle shape;

  boxed_triangle(const triangle_corners& c, std::int32_t grid_width, std::int32_t grid_height)
      : shape(sycl::float2(c.p0.x(), c.p0.y()), c.p0.z(), sycl::float2(c.p1.x(), c.p1.y()), c.p1.z(),
              sycl::float2(c.p2.x(), c.p2.y()), c.p2.z()) {
    const float coordinates[9] = {c.p0.x(), c.p0.y(), c.p0.z(), c.p1.x(), c.p1.y(),
                                  c.p1.z(), c.p2.x(), c.p2.y(), c.p2.z()};
    bool finite = true;
    for (const float v : coordinates) finite &= std::isfinite(v);
    if (!finite) return;
    const float s = (c.p1.x() - c.p0.x()) * (c.p2.y() - c.p0.y()) - (c.p1.y() - c.p0.y()) * (c.p2.x() - c.p0.x());
    if (s > 0.0f) return;
    const float low_x = sycl::fmax(std::floor(min3(c.p0.x(), c.p1.x(), c.p2.x())), 0.0f);
    const float low_y = sycl::fmax(std::floor(min3(c.p0.y(), c.p1.y(), c.p2.y())), 0.0f);
    const float high_x = sycl::fmin(std::ceil(max3(c.p0.x(), c.p1.x(), c.p2.x())), static_cast<float>(grid_width - 1));
    const float high_y = sycl::fmin(std::ceil(max3(c.p0.y(), c.p1.y(), c.p2.y())), static_cast<float>(grid_height - 1));
    if (high_x < low_x || high_y < low_y) return;
    // The float of a size past 2^24 may round up past the last cell: the integer clamp has the last word.
    box = {kernels::saturating_int32(low_x), kernels::saturating_int32(low_y),
           sycl::min(kernels::saturating_int32(high_x), grid_width - 1),
           sycl::min(kernels::saturating_int32(high_y), grid_height - 1)};
  }
};

// What one per-triangle render reads and writes, and how it draws one cell of a triangle: a cell whose centre
// lies inside the enlarged shape is covered; with keep_maximum and write_heights its height rises to the
// interpolated one (never falls), with write_triangle_ids its index cell keeps the lowest covering index, so that
// overlaps give the same grid in any order of work.
template <bool keep_maximum, bool write_heights, bool write_triangle_ids>
struct triangle_pass {
  static_assert(keep_maximum == write_heights, "heights are only ever raised");

  const sycl::uint3* triangles;
  const sycl::float3* vertices;
  std::int32_t width, height;
  float* heights;                 // null when no heights are written
  std::uint32_t* triangle_index;  // null when no indices are written

  boxed_triangle triangle(std::uint32_t t) const { return {corners_of(vertices, triangles, t), width, height}; }

  void draw_cell(const boxed_triangle& drawn, std::uint32_t t, std::int32_t x, std::int32_t y) const {
    const float h = drawn.shape.height_at(sycl::float2(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f));
    if (!(h > outside)) return;
    const std::int64_t cell = std::int64_t{y} * width + x;
    if constexpr (keep_maximum && write_heights) kernels::device_atomic<float>(heights[cell]).fetch_max(h);
    if constexpr (write_triangle_ids) kernels::device_atomic<std::uint32_t>(triangle_index[cell]).fetch_min(t);
  }

  // Draws the rows first, first + step, ... of the triangle's box.
  void draw_rows(const boxed_triangle& drawn, std::uint32_t t, std::int32_t first, std::int32_t step) const {
    for (std::int64_t y = std::int64_t{drawn.box.y0} + first; y <= drawn.box.y1; y += step)
      for (std::int32_t x = drawn.box.x0; x <= drawn.box.x1; ++x) draw_cell(drawn, t, x, static_cast<std::int32_t>(y));
  }
};

}  // namespace mesh_rasterizer

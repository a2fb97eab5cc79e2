// The two-pass cell rasterization that the mesh renders share: each triangle counts the cells of its integer
// box, the counts become running totals, and one work-item per counted cell finds its triangle by a
// binary search over the totals, steps to its cell along rows of the triangle's walk, and hands every
// cell whose centre lies inside the enlarged triangle to the render's visit. Only the part of a walk inside the grid
// is counted and walked, so that a triangle reaching far beyond the grid costs no more than one covering it.
// Renders differ only in that visit and in their cell limit.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <sycl/sycl.hpp>

#include "frame/usm_host_accessor.hpp"
#include "frame/usm_ptr.hpp"
#include "geometry.hpp"
#include "kernels/saturating_conversion.hpp"

namespace mesh_rasterizer {

// The cell limit of a maximum side: trunc(max_side) squared, the side taken at most 65535 so that the limit fits
// in 32 bits.
inline std::uint32_t cell_limit(float max_side) {
  const std::uint32_t side = kernels::saturating_uint32(max_side);
  const std::uint32_t fitting = side < 65535u ? side : 65535u;
  return fitting * fitting;
}

// The limit under which every box whose cells a 32-bit count holds is counted.
inline constexpr std::uint32_t no_cell_limit = 0xFFFFFFFFu;

// The three corners of triangle t in grid space: x and y in cells, z the height.
struct triangle_corners {
  sycl::float3 p0, p1, p2;
};

inline triangle_corners corners_of(const sycl::float3* vertices, const sycl::uint3* triangles, std::uint32_t t) {
  const sycl::uint3 index = triangles[t];
  return {vertices[index.x()], vertices[index.y()], vertices[index.z()]};
}

inline float min3(float a, float b, float c) {
  const float ab = b < a ? b : a;
  return c < ab ? c : ab;
}
inline float max3(float a, float b, float c) {
  const float ab = a < b ? b : a;
  return ab < c ? c : ab;
}

// The cells of the triangle's integer box (floor of the minima to ceiling of the maxima, both ends included), or 0
// when they are limit or more, when a coordinate is not finite, or when the box leaves the 32-bit range: such a
// triangle draws nothing.
inline std::uint32_t candidate_cells(const triangle_corners& c, std::uint32_t limit) {
  const float xs[3] = {c.p0.x(), c.p1.x(), c.p2.x()}, ys[3] = {c.p0.y(), c.p1.y(), c.p2.y()};
  for (int k = 0; k < 3; ++k)
    if (!std::isfinite(xs[k]) || !std::isfinite(ys[k])) return 0;
  const float x_low = std::floor(min3(xs[0], xs[1], xs[2])), x_high = std::ceil(max3(xs[0], xs[1], xs[2]));
  const float y_low = std::floor(min3(ys[0], ys[1], ys[2])), y_high = std::ceil(max3(ys[0], ys[1], ys[2]));
  constexpr float int32_end = 2147483648.0f;
  if (x_low < -int32_end || y_low < -int32_end || x_high >= int32_end || y_high >= int32_end) return 0;
  const std::uint64_t columns = static_cast<std::uint64_t>(std::int64_t{static_cast<std::int32_t>(x_high)} -
                                                           static_cast<std::int32_t>(x_low) + 1);
  const std::uint64_t rows = static_cast<std::uint64_t>(std::int64_t{static_cast<std::int32_t>(y_high)} -
                                                        static_cast<std::int32_t>(y_low) + 1);
  if (columns >= limit || rows >= limit) return 0;  // each side is at least 1, so the product is too
  const std::uint64_t cells = columns * rows;
  return cells < limit ? static_cast<std::uint32_t>(cells) : 0;
}

// Inclusive running totals of n counts, from start; returns the last (start for none).
inline std::uint64_t running_totals(const std::uint32_t* counts, std::uint64_t* totals, std::size_t n,
                                    std::uint64_t start = 0) {
  std::uint64_t sum = start;
  for (std::size_t t = 0; t < n; ++t) totals[t] = sum += counts[t];
  return sum;
}

// The counts a work-item of the device's running totals adds up.
inline constexpr std::size_t totals_block = 16384;

// running_totals of the n device counts into the device totals, shared out by blocks: each block's sum, then the
// blocks' starts on the host, then each block's totals from its start. Returns the total once all has finished.
inline std::uint64_t device_running_totals(sycl::queue& queue, const std::uint32_t* counts, std::uint64_t* totals,
                                           std::size_t n) {
  const std::size_t blocks = (n + totals_block - 1) / totals_block;
  if (blocks == 0) return 0;
  usm_ptr<std::uint64_t, 1> block_starts(blocks, queue);
  std::uint64_t* const start = block_starts->data;
  const auto block_length = [n](std::size_t b) { return std::min(totals_block, n - b * totals_block); };
  queue.parallel_for(sycl::range<1>(blocks), [=](sycl::id<1> b) {
    std::uint64_t sum = 0;
    const std::uint32_t* const count = counts + b[0] * totals_block;
    for (std::size_t t = 0, length = block_length(b[0]); t < length; ++t) sum += count[t];
    start[b] = sum;
  });
  std::uint64_t total = 0;
  {
    const usm_host_accessor<std::uint64_t> view(block_starts, sycl::access_mode::read_write);
    for (std::size_t b = 0; b < blocks; ++b) {
      const std::uint64_t sum = view.data[b];
      view.data[b] = total;
      total += sum;
    }
  }
  queue.parallel_for(sycl::range<1>(blocks), [=](sycl::id<1> b) {
    const std::size_t first = b[0] * totals_block;
    running_totals(counts + first, totals + first, block_length(b[0]), start[b]);
  });
  // The release of the starts waits for the last kernel.
  return total;
}

// The triangle of work-item i: the first index whose running total exceeds i (n - 1 when none before the last
// does), by binary search over [0, n - 1).
inline std::uint32_t triangle_of_item(const std::uint64_t* totals, std::uint32_t n, std::uint64_t i) {
  std::uint32_t lo = 0, hi = n - 1;
  while (lo < hi) {
    const std::uint32_t mid = lo + (hi - lo) / 2;
    if (totals[mid] > i)
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
}

// How a triangle's work-items walk its cells: rows of width cells, x fastest, from (x0, y0). The corners are
// truncated toward zero where the count took floor and ceiling, so a walk may be a column narrower than the
// counted box and then runs on past its last row.
struct cell_walk {
  std::int64_t x0, y0;
  std::uint32_t width;
};

// For a counted triangle only: its coordinates are finite and within the 32-bit range.
inline cell_walk walk_of(const triangle_corners& c) {
  const std::int32_t x0 = static_cast<std::int32_t>(min3(c.p0.x(), c.p1.x(), c.p2.x()));
  const std::int32_t y0 = static_cast<std::int32_t>(min3(c.p0.y(), c.p1.y(), c.p2.y()));
  const std::int32_t x1 = static_cast<std::int32_t>(max3(c.p0.x(), c.p1.x(), c.p2.x()));
  return {x0, y0, static_cast<std::uint32_t>(std::int64_t{x1} - x0 + 1)};
}

// The part of a walk of count cells that lies inside a grid of width x height cells, itself a walk: the walk's rows
// cut to the grid all start at the same column, and only its last row may be partial, so the cells inside form
// rows of one width from one corner, the last one possibly shorter.
struct grid_walk {
  cell_walk walk;
  std::uint32_t cells;
};

inline grid_walk walk_in_grid(const cell_walk& walk, std::uint32_t count, std::int32_t grid_width,
                              std::int32_t grid_height) {
  const std::int64_t full_rows = count / walk.width, last_row = walk.y0 + full_rows;
  const std::int64_t x0 = walk.x0 > 0 ? walk.x0 : 0, y0 = walk.y0 > 0 ? walk.y0 : 0;
  const std::int64_t x_end = std::min<std::int64_t>(walk.x0 + walk.width, grid_width);
  const std::int64_t partial_end = std::min<std::int64_t>(walk.x0 + count % walk.width, grid_width);
  const std::int64_t width = std::max<std::int64_t>(x_end - x0, 0);
  const std::int64_t rows = std::max<std::int64_t>(std::min<std::int64_t>(last_row, grid_height) - y0, 0);
  const std::int64_t partial =
      last_row >= 0 && last_row < grid_height ? std::max<std::int64_t>(partial_end - x0, 0) : 0;
  // At most count, so within 32 bits; with no full row inside, a partial row inside is row 0.
  return {{x0, y0, static_cast<std::uint32_t>(width)}, static_cast<std::uint32_t>(width * rows + partial)};
}

// What pass 1 counts for a triangle: the cells of its walk inside the grid, or 0 when candidate_cells gives 0.
inline std::uint32_t cells_in_grid(const triangle_corners& c, std::uint32_t limit, std::int32_t grid_width,
                                   std::int32_t grid_height) {
  const std::uint32_t count = candidate_cells(c, limit);
  return count == 0 ? 0 : walk_in_grid(walk_of(c), count, grid_width, grid_height).cells;
}

// A counted triangle as the cell kernel draws it: its walk inside the grid and its shape.
struct drawn_triangle {
  cell_walk walk;
  enlarged_triangle shape;

  drawn_triangle(const triangle_corners& c, std::int32_t grid_width, std::int32_t grid_height)
      : walk(walk_in_grid(walk_of(c), candidate_cells(c, no_cell_limit), grid_width, grid_height).walk),
        shape(sycl::float2(c.p0.x(), c.p0.y()), c.p0.z(), sycl::float2(c.p1.x(), c.p1.y()), c.p1.z(),
              sycl::float2(c.p2.x(), c.p2.y()), c.p2.z()) {}
};

// Work-items one cell-kernel item takes on the CPU: one search per block, then steps from triangle to triangle.
// Elsewhere every item searches for itself.
inline constexpr std::uint64_t cpu_items_per_block = 1024;

// Draws every triangle with a count of cells_in_grid in counts: calls visit(cell index, height, triangle) for each
// cell of its walk inside the grid whose centre lies inside the enlarged triangle. Returns when the cell kernel has
// finished.
template <typename Visit>
void draw_counted_cells(sycl::queue& queue, usm_ptr<std::uint32_t, 1>& counts, const sycl::float3* vertices,
                        const sycl::uint3* triangles, std::int32_t grid_width, std::int32_t grid_height,
                        const Visit& visit) {
  const std::uint32_t n = static_cast<std::uint32_t>(counts->count());
  usm_ptr<std::uint64_t, 1> totals(n, queue);
  const std::uint64_t total = device_running_totals(queue, counts->data, totals->data, n);
  if (total == 0) return;
  const std::uint64_t block = queue.get_device().is_cpu() ? cpu_items_per_block : 1;
  const std::uint64_t* const running = totals->data;
  queue.parallel_for(sycl::range<1>((total + block - 1) / block), [=](sycl::id<1> b) {
    const std::uint64_t first = b[0] * block;
    const std::uint64_t end = first + block < total ? first + block : total;
    std::uint32_t t = triangle_of_item(running, n, first);
    std::uint64_t start = t > 0 ? running[t - 1] : 0;
    drawn_triangle drawn(corners_of(vertices, triangles, t), grid_width, grid_height);
    std::uint32_t column = static_cast<std::uint32_t>(first - start) % drawn.walk.width;
    std::uint32_t row = static_cast<std::uint32_t>(first - start) / drawn.walk.width;
    for (std::uint64_t i = first; i < end; ++i) {
      if (i >= running[t]) {
        while (i >= running[t]) start = running[t++];
        drawn = drawn_triangle(corners_of(vertices, triangles, t), grid_width, grid_height);
        column = row = 0;
      }
      const std::int64_t x = drawn.walk.x0 + column, y = drawn.walk.y0 + row;
      if (++column == drawn.walk.width) column = 0, ++row;
      const float h = drawn.shape.height_at(sycl::float2(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f));
      if (!(h > outside)) continue;
      visit(y * grid_width + x, h, t);
    }
  });
  // The release of the totals waits for the cell kernel.
}

// Counts every triangle's cells under the limit, then draws them as draw_counted_cells does. Nothing happens for
// no triangles.
template <typename Visit>
void draw_triangle_cells(sycl::queue& queue, const sycl::float3* vertices, const sycl::uint3* triangles,
                         std::uint32_t n, std::uint32_t limit, std::int32_t grid_width, std::int32_t grid_height,
                         const Visit& visit) {
  if (n == 0) return;
  usm_ptr<std::uint32_t, 1> counts(n, queue);
  std::uint32_t* const count = counts->data;
  queue.parallel_for(sycl::range<1>(n), [=](sycl::id<1> t) {
    count[t] = cells_in_grid(corners_of(vertices, triangles, static_cast<std::uint32_t>(t[0])), limit, grid_width,
                             grid_height);
  });
  draw_counted_cells(queue, counts, vertices, triangles, grid_width, grid_height, visit);
}

}  // namespace mesh_rasterizer

// Lattices filled by hand for the top surface's tests, and the surface over them computed on the host with the
// kernels' own per-column and per-block functions.
#pragma once

#include <cstdint>
#include <vector>

#include <sycl/sycl.hpp>

#include "cellular3d/column_tops.hpp"
#include "cellular3d/pixel_spans.hpp"
#include "cellular3d/top_surface.hpp"

namespace cellular3d {

// cx x cy x cz cells (coordinates from -2), every point at its cell's centre, every cell empty with value 0.
struct hand_lattice {
  hand_lattice(std::int32_t cx_, std::int32_t cy_, std::int32_t cz_)
      : cx(cx_), cy(cy_), cz(cz_), points(cells()), weights(cells(), 0.0f), values(cells(), 0.0f) {
    for (std::int32_t z = -2; z < cz - 2; ++z)
      for (std::int32_t y = -2; y < cy - 2; ++y)
        for (std::int32_t x = -2; x < cx - 2; ++x) point(x, y, z) = sycl::float3(x + 0.5f, y + 0.5f, z + 0.5f);
  }

  std::size_t cells() const { return static_cast<std::size_t>(cx) * cy * cz; }
  std::size_t index(std::int32_t x, std::int32_t y, std::int32_t z) const {
    return (static_cast<std::size_t>(z + 2) * cy + static_cast<std::size_t>(y + 2)) * cx +
           static_cast<std::size_t>(x + 2);
  }
  sycl::float3& point(std::int32_t x, std::int32_t y, std::int32_t z) { return points[index(x, y, z)]; }
  void fill(std::int32_t x, std::int32_t y, std::int32_t z, float weight, float value) {
    weights[index(x, y, z)] = weight;
    values[index(x, y, z)] = value;
  }

  // column_top and column_top_max as the column kernels write them.
  void scan_columns() {
    column_top.assign(static_cast<std::size_t>(cx) * cy, 0);
    column_top_max = column_top;
    for (std::int32_t r = 0; r < cy; ++r)
      for (std::int32_t c = 0; c < cx; ++c) column_top[r * cx + c] = column_top_of(weights.data(), cx, cy, cz, r, c);
    for (std::int32_t r = 0; r < cy; ++r)
      for (std::int32_t c = 0; c < cx; ++c)
        column_top_max[r * cx + c] = column_top_max_of(column_top.data(), cx, cy, r, c);
  }

  surface_lattice view(float uz) const {
    return {weights.data(), points.data(), values.data(), column_top_max.data(), cx, cy, cz - 3, uz};
  }

  std::int32_t cx, cy, cz;
  std::vector<sycl::float3> points;
  std::vector<float> weights, values;
  std::vector<std::int32_t> column_top, column_top_max;
};

struct surface_result {
  std::vector<float> heights, ids;
};

// The top surface of width x height pixels at the given lattice cells per pixel, block by block as the kernel
// runs it (the spans as long as the kernel's or as given).
inline surface_result top_surface_on_host(hand_lattice& lattice, std::int32_t width, std::int32_t height,
                                          float cells_per_pixel_x, float cells_per_pixel_y, float uz,
                                          std::int32_t longest_rows = 32, std::int32_t longest_columns = 64) {
  lattice.scan_columns();
  surface_result r{std::vector<float>(static_cast<std::size_t>(width) * height, -1.0f),
                   std::vector<float>(static_cast<std::size_t>(width) * height, -1.0f)};
  const surface_grids grids{r.heights.data(), r.ids.data(), width, cells_per_pixel_x, cells_per_pixel_y};
  for (const pixel_span& rows : pixel_spans(height, cells_per_pixel_y, longest_rows))
    for (const pixel_span& columns : pixel_spans(width, cells_per_pixel_x, longest_columns))
      top_surface_block(lattice.view(uz), grids, rows, columns);
  return r;
}

}  // namespace cellular3d

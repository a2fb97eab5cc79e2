// The bilinear height and gradient of a row-major grid of cell-centred heights: cell (r, c) holds the value at
// (c + 0.5, r + 0.5).
#pragma once

#include <cstdint>

#include <sycl/sycl.hpp>

namespace kernels {

struct height_sample {
  float gx, gy;  // gradient
  float height;
};

// The sample at (x, y), for a position whose x - 0.5 and y - 0.5 fit a 32-bit integer. The cell indices truncate
// toward zero while the fractions take the floor, so that 0 <= x < 0.5 blends columns 0 and 1 with weight x + 0.5
// on column 1 (and rows likewise); indices clamp to the grid.
inline height_sample sample_bilinear(const float* heights, std::int64_t columns, std::int64_t rows, float x, float y) {
  const float fx = x - 0.5f, fy = y - 0.5f;
  const std::int64_t ix = static_cast<std::int32_t>(fx), iy = static_cast<std::int32_t>(fy);
  const std::int64_t x0 = sycl::max<std::int64_t>(ix, 0), x1 = sycl::min<std::int64_t>(ix + 1, columns - 1);
  const std::int64_t y0 = sycl::max<std::int64_t>(iy, 0), y1 = sycl::min<std::int64_t>(iy + 1, rows - 1);
  const float tx = fx - sycl::floor(fx), ty = fy - sycl::floor(fy);
  const float a = heights[y0 * columns + x0], b = heights[y0 * columns + x1];
  const float c = heights[y1 * columns + x0], d = heights[y1 * columns + x1];
  return {(b - a) * (1.0f - ty) + (d - c) * ty, (c - a) * (1.0f - tx) + (d - b) * tx,
          (a * (1.0f - tx) + b * tx) * (1.0f - ty) + (c * (1.0f - tx) + d * tx) * ty};
}

inline float gradient_length(const height_sample& s) { return sycl::sqrt(s.gx * s.gx + s.gy * s.gy); }

}  // namespace kernels

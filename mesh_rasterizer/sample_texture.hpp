// The lookup of three attribute grids at a point of grid space: the cell that holds the point, or the nearest
// border cell for a point outside the grid.
#pragma once

#include <cstdint>

#include <sycl/sycl.hpp>

#include "kernels/saturating_conversion.hpp"

namespace mesh_rasterizer {

// (a[i], b[i], c[i]) of the cell i at pos truncated toward zero, clamped into the grid of size.x() columns and
// size.y() rows (both at least 1).
[[gnu::always_inline]] inline sycl::float3 sample_texture(const sycl::float2& pos, const sycl::int2& size,
                                                          const float* a, const float* b, const float* c) {
  const std::uint32_t column = kernels::saturating_index(pos.x(), static_cast<std::uint32_t>(size.x()));
  const std::uint32_t row = kernels::saturating_index(pos.y(), static_cast<std::uint32_t>(size.y()));
  const std::uint64_t i = static_cast<std::uint64_t>(row) * static_cast<std::uint32_t>(size.x()) + column;
  return {a[i], b[i], c[i]};
}

}  // namespace mesh_rasterizer

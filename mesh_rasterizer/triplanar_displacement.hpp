// What the triplanar displacement does to one vertex: three maps read through the subsystem's edge-clamped
// sampler, blended by how much the normal faces each axis, and a move along the normal before the vertex is
// brought into grid space.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include <sycl/sycl.hpp>

#include "kernels/edge_clamped_bilinear.hpp"

namespace mesh_rasterizer {

// The inputs every vertex shares. The three maps have the XY map's map_width x map_height texels; sample_scale is
// map_width / grid_width (a half when the grid was doubled for supersampling).
struct triplanar_displacement {
  const float* xy_map;
  const float* xz_map;
  const float* yz_map;
  std::int64_t map_width, map_height;
  float sample_scale;
  float grid_width, grid_height;
  float strength;        // displacement_scale
  float offset;          // displacement_offset
  float inverse_height;  // 1 / height_ratio

  // The vertex (x and y fractions of the grid, z in height units) moved by its normal n and brought into grid
  // space. horizontal: blended by |n| and moved along the unit horizontal part of n; otherwise blended by n^4 and
  // moved along n itself, whatever its length.
  // Index holds the texel count of a map (std::int32_t where the caller knows it fits, for cheaper vector loops).
  template <bool horizontal, typename Index = std::int64_t>
  [[gnu::always_inline]] sycl::float3 displaced(const sycl::float3& v, const sycl::float3& n) const {
    const float x = v.x(), y = v.y(), z = v.z();
    const float scale = sample_scale * grid_width;
    const float column_from_x = std::fma(scale, x, -0.5f);
    const float row_from_y = std::fma(y * grid_height, sample_scale, -0.5f);
    const float row_from_z = std::fma(scale, z, -0.5f);
    const float column_from_y = std::fma(scale, y, -0.5f);
    const auto width = static_cast<Index>(map_width), height = static_cast<Index>(map_height);
    const float a = kernels::edge_clamped_bilinear<Index>(xy_map, width, height, column_from_x, row_from_y);
    const float b = kernels::edge_clamped_bilinear<Index>(xz_map, width, height, column_from_x, row_from_z);
    const float c = kernels::edge_clamped_bilinear<Index>(yz_map, width, height, column_from_y, row_from_z);
    const float px = facing<horizontal>(n.x()), py = facing<horizontal>(n.y()), pz = facing<horizontal>(n.z());
    const float sum = px + py + pz;
    float wx = 0.0f, wy = 0.0f, wz = 0.0f;
    if (sum > 0.0f) wx = px / sum, wy = py / sum, wz = pz / sum;
    // The YZ map faces x, the XZ map y, the XY map z.
    const float d = strength * (offset + wx * c + wy * b + wz * a);
    if constexpr (horizontal) {
      float ux = n.x(), uy = n.y();
      const float length = std::sqrt(n.x() * n.x() + n.y() * n.y());
      if (length > 0.0f) ux = n.x() / length, uy = n.y() / length;
      return {(x + d * ux) * grid_width, (y + d * uy) * grid_height, z * inverse_height};
    } else {
      return {(x + d * n.x()) * grid_width, (y + d * n.y()) * grid_height, (z + d * n.z()) * inverse_height};
    }
  }

 private:
  // How much a normal component draws its map in: |n| or n^4.
  template <bool horizontal>
  static float facing(float component) {
    const float a = std::fabs(component);
    if constexpr (horizontal) {
      return a;
    } else {
      const float square = a * a;
      return square * square;
    }
  }
};

// Submits, without waiting, the displacement of count vertices by their normals from `from` into `to`, which may
// be the same array; each vertex's padding float comes along unchanged.
template <bool horizontal>
void launch_displacement(sycl::queue& queue, const triplanar_displacement& displacement, const sycl::float3* from,
                         const sycl::float3* normals, sycl::float3* to, std::size_t count);

}  // namespace mesh_rasterizer

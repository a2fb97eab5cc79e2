// What the triplanar displacement does to one vertex: three maps read through the shared edge-clamped bilinear
// sampler, blended by how much the normal faces each axis, and a move along the normal before the vertex is
// brought into grid space.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include <sycl/sycl.hpp>

#include "kernels/edge_clamped_bilinear.hpp"
#include "simd/lane_vectors.hpp"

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
    float x = v.x(), y = v.y(), z = v.z();
    move<horizontal, Index>(x, y, z, n.x(), n.y(), n.z());
    return {x, y, z};
  }

  // Eight vertices at once, as x, y, z (and padding) lanes moved in place, each with the bits of
  // displaced<horizontal>; the maps hold at most INT32_MAX texels, in rows of at least two.
  template <bool horizontal>
  [[gnu::always_inline]] void displace_lanes(simd::float8 (&vertex)[4], const simd::float8 (&normal)[4]) const {
    move<horizontal, std::int32_t>(vertex[0], vertex[1], vertex[2], normal[0], normal[1], normal[2]);
  }

 private:
  // The move of displaced, on one vertex (F = float) or on eight (F = simd::float8), in place.
  template <bool horizontal, typename Index, typename F>
  [[gnu::always_inline]] void move(F& vx, F& vy, F& vz, F nx, F ny, F nz) const {
    using simd::fma, std::fma, simd::sqrt, std::sqrt;
    const F x = vx, y = vy, z = vz;
    const F scale = sample_scale * grid_width, half = -0.5f;
    const F column_from_x = fma(scale, x, half);
    const F row_from_y = fma(y * grid_height, F(sample_scale), half);
    const F row_from_z = fma(scale, z, half);
    const F column_from_y = fma(scale, y, half);
    F a, b, c;
    samples<Index>(column_from_x, row_from_y, row_from_z, column_from_y, a, b, c);
    const F px = facing<horizontal>(nx), py = facing<horizontal>(ny), pz = facing<horizontal>(nz);
    const F sum = px + py + pz, none = 0.0f;
    const auto weighed = sum > none;
    const F wx = weighed ? px / sum : none, wy = weighed ? py / sum : none, wz = weighed ? pz / sum : none;
    // The YZ map faces x, the XZ map y, the XY map z.
    const F d = strength * (offset + wx * c + wy * b + wz * a);
    if constexpr (horizontal) {
      const F length = sqrt(nx * nx + ny * ny);
      const auto some = length > none;
      const F ux = some ? nx / length : nx, uy = some ? ny / length : ny;
      vx = (x + d * ux) * grid_width, vy = (y + d * uy) * grid_height, vz = z * inverse_height;
    } else {
      vx = (x + d * nx) * grid_width, vy = (y + d * ny) * grid_height, vz = (z + d * nz) * inverse_height;
    }
  }

  // The XY, XZ and YZ map samples at the four coordinates.
  template <typename Index>
  [[gnu::always_inline]] void samples(float column_from_x, float row_from_y, float row_from_z, float column_from_y,
                                      float& a, float& b, float& c) const {
    const auto width = static_cast<Index>(map_width), height = static_cast<Index>(map_height);
    a = kernels::edge_clamped_bilinear<Index>(xy_map, width, height, column_from_x, row_from_y);
    b = kernels::edge_clamped_bilinear<Index>(xz_map, width, height, column_from_x, row_from_z);
    c = kernels::edge_clamped_bilinear<Index>(yz_map, width, height, column_from_y, row_from_z);
  }

  // The same eight at a time; the maps share a size, so the texel indices of a coordinate pair serve every map
  // read there.
  template <typename Index>
  [[gnu::always_inline]] void samples(simd::float8 column_from_x, simd::float8 row_from_y, simd::float8 row_from_z,
                                      simd::float8 column_from_y, simd::float8& a, simd::float8& b,
                                      simd::float8& c) const {
    const auto width = static_cast<std::int32_t>(map_width), height = static_cast<std::int32_t>(map_height);
    const kernels::edge_clamped_row_pairs x_column = kernels::edge_clamped_pairs(column_from_x, width);
    const kernels::edge_clamped_row_pairs y_column = kernels::edge_clamped_pairs(column_from_y, width);
    const kernels::edge_clamped_lanes z_row = kernels::edge_clamped_samples(row_from_z, height);
    const kernels::edge_clamped_lanes y_row = kernels::edge_clamped_samples(row_from_y, height);
    a = kernels::edge_clamped_bilinear(xy_map, kernels::edge_clamped_corners(x_column, y_row, width));
    b = kernels::edge_clamped_bilinear(xz_map, kernels::edge_clamped_corners(x_column, z_row, width));
    c = kernels::edge_clamped_bilinear(yz_map, kernels::edge_clamped_corners(y_column, z_row, width));
  }

  // How much a normal component draws its map in: |n| or n^4.
  template <bool horizontal, typename F>
  static F facing(F component) {
    using simd::fabs, std::fabs;
    const F a = fabs(component);
    if constexpr (horizontal) {
      return a;
    } else {
      const F square = a * a;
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

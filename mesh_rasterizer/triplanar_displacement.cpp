// The triplanar displacement launch, one work-item per block of vertices, and
// MeshRasterizer::process_vertices_with_displacement on it.
#include "triplanar_displacement.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "mesh_rasterizer.hpp"
#include "simd/lane_vectors.hpp"

namespace mesh_rasterizer {

template <bool horizontal>
void launch_displacement(sycl::queue& queue, const triplanar_displacement& displacement, const sycl::float3* from,
                         const sycl::float3* normals, sycl::float3* to, std::size_t count) {
  // One item per block of vertices. Where the maps' texel indices fit 32 bits and their rows hold two texels or
  // more, the block goes eight vertices at a time, its last few one by one. A vertex reads only its own place
  // before writing it, so a displacement in place is safe too.
  constexpr std::size_t block = 256;
  // Blocks round up: 1003 vertices give 4 blocks, the last covering 768 to 1002.
  const sycl::range<1> blocks((count + block - 1) / block);
  // The type of texel_index picks the Index of displaced. Each vertex starts as a copy of from[i],
  // so its padding float passes through while x, y and z are replaced.
  const auto one_by_one = [displacement, from, normals, to](auto texel_index, std::size_t i, std::size_t end) {
    for (; i < end; ++i) {
      const sycl::float3 moved = displacement.displaced<horizontal, decltype(texel_index)>(from[i], normals[i]);
      sycl::float3 vertex = from[i];
      vertex.x() = moved.x();
      vertex.y() = moved.y();
      vertex.z() = moved.z();
      to[i] = vertex;
    }
  };
  // The product is taken in 64 bits. A map past INT32_MAX texels, or one column wide, sends every
  // vertex through the 64-bit one-by-one path.
  if (displacement.map_width * displacement.map_height > std::numeric_limits<std::int32_t>::max() ||
      displacement.map_width < 2) {
    queue.parallel_for(
        blocks, [=](sycl::id<1> b) { one_by_one(std::int64_t{}, b[0] * block, std::min(count, (b[0] + 1) * block)); });
    return;
  }
  queue.parallel_for(blocks, [=](sycl::id<1> b) {
    // Each item works on its own copy of the shared inputs.
    const triplanar_displacement d = displacement;
    const std::size_t end = std::min(count, (b[0] + 1) * block);
    std::size_t i = b[0] * block;
    // In the last block of 1003 vertices, 29 groups of eight cover 768 to 999, and 1000 to 1002
    // are left for the tail.
    for (; i + 8 <= end; i += 8) {
      simd::float8 vertex[4], normal[4];
      // Each float3 is read as four floats, so eight records fill the x, y, z and padding lane
      // vectors.
      simd::load_records(reinterpret_cast<const float*>(from + i), vertex);
      simd::load_records(reinterpret_cast<const float*>(normals + i), normal);
      d.displace_lanes<horizontal>(vertex, normal);
      simd::store_records(reinterpret_cast<float*>(to + i), vertex);
    }
    // The tail uses 32-bit indices, which the check above allows.
    one_by_one(std::int32_t{}, i, end);
  });
}

// Both variants are instantiated here because the template is defined only in this file.
template void launch_displacement<true>(sycl::queue&, const triplanar_displacement&, const sycl::float3*,
                                        const sycl::float3*, sycl::float3*, std::size_t);
template void launch_displacement<false>(sycl::queue&, const triplanar_displacement&, const sycl::float3*,
                                         const sycl::float3*, sycl::float3*, std::size_t);

}  // namespace mesh_rasterizer

// Displaces the vertices in place by their normals and brings them into the grid space of params'
// current width and height.
template <bool horizontal>
void MeshRasterizer::process_vertices_with_displacement(vertex_array& vertices, vertex_array& normals,
                                                        usm_ptr<float, 2>& xy_map, usm_ptr<float, 2>& xz_map,
                                                        usm_ptr<float, 2>& yz_map, sycl::queue& queue,
                                                        const mesh_rasterizer::Parameters& params) {
  const float grid_width = static_cast<float>(params.width);
  // The map's width is its column count (range[1]) and its height its row count (range[0]).
  // sample_scale turns grid columns into map columns.
  const mesh_rasterizer::triplanar_displacement displacement{xy_map->data,
                                                             xz_map->data,
                                                             yz_map->data,
                                                             static_cast<std::int64_t>(xy_map->range[1]),
                                                             static_cast<std::int64_t>(xy_map->range[0]),
                                                             static_cast<float>(xy_map->range[1]) / grid_width,
                                                             grid_width,
                                                             static_cast<float>(params.height),
                                                             params.displacement_scale,
                                                             params.displacement_offset,
                                                             1.0f / params.height_ratio};
  // from and to are the same array, which is allowed since each vertex reads only its own place.
  // The work is submitted without waiting.
  mesh_rasterizer::launch_displacement<horizontal>(queue, displacement, vertices->data, normals->data, vertices->data,
                                                   vertices->count());
}

// Instantiates both the horizontal and the full-normal variants that render_displaced_mesh chooses
// between.
template void MeshRasterizer::process_vertices_with_displacement<true>(vertex_array&, vertex_array&, usm_ptr<float, 2>&,
                                                                       usm_ptr<float, 2>&, usm_ptr<float, 2>&,
                                                                       sycl::queue&,
                                                                       const mesh_rasterizer::Parameters&);
template void MeshRasterizer::process_vertices_with_displacement<false>(vertex_array&, vertex_array&,
                                                                        usm_ptr<float, 2>&, usm_ptr<float, 2>&,
                                                                        usm_ptr<float, 2>&, sycl::queue&,
                                                                        const mesh_rasterizer::Parameters&);

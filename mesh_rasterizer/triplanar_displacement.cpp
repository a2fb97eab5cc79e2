// The triplanar displacement launch, one work-item per block of vertices, and
// MeshRasterizer::process_vertices_with_displacement on it.
#include "triplanar_displacement.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "mesh_rasterizer.hpp"
#include "simd/loop_hints.hpp"

namespace mesh_rasterizer {

template <bool horizontal>
void launch_displacement(sycl::queue& queue, const triplanar_displacement& displacement, const sycl::float3* from,
                         const sycl::float3* normals, sycl::float3* to, std::size_t count) {
  // One item per block of vertices, whose loop works on a copy of the inputs that its stores cannot reach, so that
  // it vectorises (two vectors at a time, overlapping the waits on their texel reads). A vertex reads only its own
  // place before writing it, so a displacement in place is safe too.
  // Texel indices take 32 bits where the maps allow.
  const auto launch = [&](auto texel_index) {
    using Index = decltype(texel_index);
    constexpr std::size_t block = 256;
    queue.parallel_for(sycl::range<1>((count + block - 1) / block), [=](sycl::id<1> b) {
      const triplanar_displacement d = displacement;
      const std::size_t end = std::min(count, (b[0] + 1) * block);
      SIMD_VECTORISE(vectorize(assume_safety) interleave_count(2))
      for (std::size_t i = b[0] * block; i < end; ++i) {
        const sycl::float3 moved = d.displaced<horizontal, Index>(from[i], normals[i]);
        sycl::float3 vertex = from[i];
        vertex.x() = moved.x();
        vertex.y() = moved.y();
        vertex.z() = moved.z();
        to[i] = vertex;
      }
    });
  };
  if (displacement.map_width * displacement.map_height <= std::numeric_limits<std::int32_t>::max())
    launch(std::int32_t{});
  else
    launch(std::int64_t{});
}

template void launch_displacement<true>(sycl::queue&, const triplanar_displacement&, const sycl::float3*,
                                        const sycl::float3*, sycl::float3*, std::size_t);
template void launch_displacement<false>(sycl::queue&, const triplanar_displacement&, const sycl::float3*,
                                         const sycl::float3*, sycl::float3*, std::size_t);

}  // namespace mesh_rasterizer

template <bool horizontal>
void MeshRasterizer::process_vertices_with_displacement(vertex_array& vertices, vertex_array& normals,
                                                        usm_ptr<float, 2>& xy_map, usm_ptr<float, 2>& xz_map,
                                                        usm_ptr<float, 2>& yz_map, sycl::queue& queue,
                                                        const mesh_rasterizer::Parameters& params) {
  const float grid_width = static_cast<float>(params.width);
  const mesh_rasterizer::triplanar_displacement displacement{
      xy_map->data,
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
  mesh_rasterizer::launch_displacement<horizontal>(queue, displacement, vertices->data, normals->data,
                                                   vertices->data, vertices->count());
}

template void MeshRasterizer::process_vertices_with_displacement<true>(vertex_array&, vertex_array&,
                                                                       usm_ptr<float, 2>&, usm_ptr<float, 2>&,
                                                                       usm_ptr<float, 2>&, sycl::queue&,
                                                                       const mesh_rasterizer::Parameters&);
template void MeshRasterizer::process_vertices_with_displacement<false>(vertex_array&, vertex_array&,
                                                                        usm_ptr<float, 2>&, usm_ptr<float, 2>&,
                                                                        usm_ptr<float, 2>&, sycl::queue&,
                                                                        const mesh_rasterizer::Parameters&);

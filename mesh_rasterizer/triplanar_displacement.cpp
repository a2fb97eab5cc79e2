// MeshRasterizer::process_vertices_with_displacement: one work-item per vertex.
#include "triplanar_displacement.hpp"

#include "mesh_rasterizer.hpp"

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
  sycl::float3* const vertex = vertices->data;
  const sycl::float3* const normal = normals->data;
  queue.parallel_for(sycl::range<1>(vertices->count()), [=](sycl::id<1> i) {
    // The padding float is left alone.
    const sycl::float3 moved = displacement.displaced<horizontal>(vertex[i], normal[i]);
    vertex[i].x() = moved.x();
    vertex[i].y() = moved.y();
    vertex[i].z() = moved.z();
  });
}

template void MeshRasterizer::process_vertices_with_displacement<true>(vertex_array&, vertex_array&,
                                                                       usm_ptr<float, 2>&, usm_ptr<float, 2>&,
                                                                       usm_ptr<float, 2>&, sycl::queue&,
                                                                       const mesh_rasterizer::Parameters&);
template void MeshRasterizer::process_vertices_with_displacement<false>(vertex_array&, vertex_array&,
                                                                        usm_ptr<float, 2>&, usm_ptr<float, 2>&,
                                                                        usm_ptr<float, 2>&, sycl::queue&,
                                                                        const mesh_rasterizer::Parameters&);

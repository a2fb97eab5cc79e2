/*
 * One device item per triangle writes that triangle's picked triple into picked.
 */
#include "triangle_attributes_launch.hpp"

namespace mesh_rasterizer {

void pick_triangle_attributes(sycl::queue& queue, std::size_t triangle_count, const sycl::uint3* triangles,
                              const sycl::float3* points, const attribute_grids& grids, sycl::float3* picked) {
  // A zero-size range is never submitted.
  if (triangle_count == 0) return;
  queue.parallel_for(sycl::range<1>(triangle_count),
                     [=](sycl::id<1> t) { picked[t[0]] = pick_triangle(triangles[t[0]], points, grids); });
}

}  // namespace mesh_rasterizer

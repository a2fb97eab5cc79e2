// MeshRasterizer::compute_tangent_space_normals: the vertices into grid space, the triangle indices, the
// heightfield's normals and the bake of every cell.
#include <cstdint>
#include <limits>

#include "global_normals.hpp"
#include "mesh_rasterizer.hpp"
#include "normal_map_bake.hpp"

namespace {

// The lowest and highest height of the grid, by two reductions on the device; on the host when it returns.
mesh_rasterizer::surface_bounds bounds_of(usm_ptr<float, 2>& heights, float scale) {
  float extremes[2] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest()};
  {
    usm_ptr<float, 1> cells(2, heights->queue, extremes, true, true);
    const float* const height = heights->data;
    heights->queue
        .parallel_for(sycl::range<1>(heights->count()), sycl::reduction(cells->data + 0, sycl::minimum<float>()),
                      sycl::reduction(cells->data + 1, sycl::maximum<float>()),
                      [=](sycl::id<1> i, auto& lowest, auto& highest) {
                        lowest.combine(height[i]);
                        highest.combine(height[i]);
                      })
        .wait();
  }
  return mesh_rasterizer::surface_bounds::of(extremes[0], extremes[1], scale);
}

}  // namespace

void MeshRasterizer::compute_tangent_space_normals(float* x_channel, float* y_channel, float* z_channel,
                                                   sycl::float2* sample_positions, std::vector<sycl::float3>& normals,
                                                   std::vector<sycl::float3>& tangents) {
  using namespace mesh_rasterizer;
  const std::int32_t width = params->width, height = params->height;
  const sycl::float3 to_grid(static_cast<float>(width), static_cast<float>(height), 1.0f / params->height_ratio);
  sycl::float3* const vertex = (*vertices)->data;
  q.parallel_for(sycl::range<1>((*vertices)->count()), [=](sycl::id<1> i) {
    sycl::float3& v = vertex[i];
    v = sycl::float3(v.x() * to_grid.x(), v.y() * to_grid.y(), v.z() * to_grid.z());
  });
  q.fill(triangle_index->data, no_triangle, triangle_index->count());
  render3_for_device<false, false, false, true>();

  // Released in the reverse order: the terrain normals, the positions, the z, y and x channels (which write the
  // results back), the normals and the tangents.
  const sycl::range<2> range = heights->range;
  usm_ptr<sycl::float3, 1> tangent_array(tangents.size(), q, tangents.data(), false, true);
  usm_ptr<sycl::float3, 1> normal_array(normals.size(), q, normals.data(), false, true);
  usm_ptr<float, 2> x_grid(range, q, x_channel, true, true);
  usm_ptr<float, 2> y_grid(range, q, y_channel, true, true);
  usm_ptr<float, 2> z_grid(range, q, z_channel, true, true);
  // A host's array of float pairs may lie on a 4-byte boundary: only an aligned one is used in place.
  const bool aligned = reinterpret_cast<std::uintptr_t>(sample_positions) % alignof(sycl::float2) == 0;
  usm_ptr<sycl::float2, 2> positions(range, q, sample_positions, true, aligned);
  usm_ptr<sycl::float3, 2> terrain_normals = compute_global_normals(heights, *params);

  const float scale = static_cast<float>(width) * params->height_ratio;
  const bake_inputs inputs{triangle_index->data,
                           (*triangles)->data,
                           tangent_array->data,
                           normal_array->data,
                           vertex,
                           heights->data,
                           scale,
                           width,
                           height,
                           terrain_normals->data,
                           bounds_of(heights, scale)};
  float* const x_out = x_grid->data;
  float* const y_out = y_grid->data;
  float* const z_out = z_grid->data;
  sycl::float2* const position_out = positions->data;
  q.parallel_for(range, [=](sycl::id<2> item) {
    const std::int64_t i = static_cast<std::int64_t>(item[0]) * width + static_cast<std::int64_t>(item[1]);
    const baked_cell cell = inputs.bake(static_cast<std::int32_t>(item[1]), static_cast<std::int32_t>(item[0]));
    x_out[i] = cell.x;
    y_out[i] = cell.y;
    z_out[i] = cell.z;
    position_out[i] = cell.position;
  });
}

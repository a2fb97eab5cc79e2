/*
 * Turns a point cloud into a mesh and rasterizes it. triangulate_cloud moves each point's x and y
 * off the border ring, keeps z, and builds Delaunay triangles on the host into device arrays.
 * rasterize_cloud then draws them. Without all three attribute grids it runs the render in which
 * the lowest covering triangle index owns each cell. With all three, each triangle's attribute
 * triple is first picked from the grids and then painted into every cell that triangle owns.
 */
#include "render_point_cloud.hpp"

#include <cstdint>
#include <limits>
#include <vector>

#include "delaunay_triangulation.hpp"
#include "frame/usm_host_accessor.hpp"
#include "huge_page_arrays.hpp"
#include "mesh_rasterizer.hpp"
#include "point_cloud.hpp"
#include "triangle_attributes_launch.hpp"

namespace mesh_rasterizer {

namespace {

// The largest side of a triangle's box that the plain render draws.
constexpr float max_side = 16384.0f;

// A negative count asks for more vertices than any memory holds, so that its allocation fails as a device's
// would, with no byte count that wraps.
std::size_t vertex_count(std::int32_t point_count) {
  // Dividing the maximum by the element size keeps count times size within size_t, so the request
  // fails on memory rather than on a wrapped byte count.
  return point_count < 0 ? std::numeric_limits<std::size_t>::max() / sizeof(sycl::float3)
                         : static_cast<std::size_t>(point_count);
}

}  // namespace

triangulated_cloud triangulate_cloud(sycl::queue& queue, const float* points, const Parameters& params) {
  // Declared in the reverse order of their release.
  std::vector<double> coordinates;
  MeshRasterizer::vertex_array vertices(vertex_count(params.point_count), queue);
  const std::size_t count = vertices->count();
  // Two doubles per point, reserved up front so that the push_backs below do not reallocate.
  reserve_on_huge_pages(coordinates, 2 * count);
  {
    // Scoped so that the host view is released before the triangulation and the triangle arrays
    // are built.
    const usm_host_accessor<sycl::float3> view(vertices, sycl::access_mode::write);
    const float width = static_cast<float>(params.width), height = static_cast<float>(params.height);
    for (std::size_t i = 0; i < count; ++i) {
      const float* const p = points + 3 * i;
      // Example: on a 512-wide grid, x = 0.5 becomes -10, x = 511.2 becomes 521, and x = 200
      // stays.
      const float x = moved_off_border(p[0], width), y = moved_off_border(p[1], height);
      coordinates.push_back(x);
      coordinates.push_back(y);
      view.data[i] = sycl::float3(x, y, p[2]);
    }
  }
  // The triangulation sees the moved coordinates, so border points become far corners and
  // non-finite points drop out.
  const DelaunayTriangulation triangulation(coordinates);
  const std::vector<DelaunayTriangulation::index>& corner = triangulation.triangle_indices;
  // Three indices per triangle, narrowed to 32 bits for the device array.
  const std::size_t triangle_count = corner.size() / 3;
  MeshRasterizer::triangle_array triangles(triangle_count, queue);
  {
    const usm_host_accessor<sycl::uint3> view(triangles, sycl::access_mode::write);
    for (std::size_t t = 0; t < triangle_count; ++t)
      view.data[t] =
          sycl::uint3(static_cast<std::uint32_t>(corner[3 * t]), static_cast<std::uint32_t>(corner[3 * t + 1]),
                      static_cast<std::uint32_t>(corner[3 * t + 2]));
  }
  return {vertices, triangles};
}

void rasterize_cloud(sycl::queue& queue, triangulated_cloud& cloud, float* heights, float* triangle_ids,
                     const attribute_outputs& attributes, const Parameters& params, const Callbacks& callbacks) {
  // A local copy gives the rasterizer its own record while params stays const.
  Parameters record = params;
  const Callbacks callbacks_copy = callbacks;
  if (!attributes.given()) {
    MeshRasterizer rasterizer(queue, heights, triangle_ids, record, cloud.vertices, cloud.triangles, false,
                              callbacks_copy);
    // Each cell takes its height and id from the lowest-index triangle that covers it.
    rasterizer.render<false, true, true, false>(max_side);
    return;
  }
  // Released in the order picked, c, b, a, which writes the painted grids back.
  const sycl::range<2> range(static_cast<std::size_t>(params.height), static_cast<std::size_t>(params.width));
  usm_ptr<float, 2> grid_a(range, queue, attributes.a, true, true);
  usm_ptr<float, 2> grid_b(range, queue, attributes.b, true, true);
  usm_ptr<float, 2> grid_c(range, queue, attributes.c, true, true);
  const std::size_t triangle_count = cloud.triangles->count();
  // One triple per triangle, filled before the render reads it through each cell's owner.
  usm_ptr<sycl::float3, 1> picked(triangle_count, queue);
  // Picking runs before the render, so it reads the grids before they are painted over.
  pick_triangle_attributes(
      queue, triangle_count, cloud.triangles->data, cloud.vertices->data,
      attribute_grids{sycl::int2(params.width, params.height), grid_a->data, grid_b->data, grid_c->data}, picked->data);
  MeshRasterizer rasterizer(queue, heights, triangle_ids, record, cloud.vertices, cloud.triangles, false,
                            callbacks_copy);
  // Each cell owned by triangle t receives picked[t], split across the three grids.
  rasterizer.render(grid_a->data, grid_b->data, grid_c->data, picked->data);
}

void render_point_cloud(sycl::queue& queue, const float* points, float* heights, float* triangle_ids,
                        const attribute_outputs& attributes, const Parameters& params, const Callbacks& callbacks) {
  // Triangulation finishes before any grid is wrapped, so a throw there leaves the caller's grids
  // untouched.
  triangulated_cloud cloud = triangulate_cloud(queue, points, params);
  rasterize_cloud(queue, cloud, heights, triangle_ids, attributes, params, callbacks);
}

}  // namespace mesh_rasterizer

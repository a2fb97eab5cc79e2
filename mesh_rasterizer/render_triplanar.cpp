/*
 * Displaces a mesh by three maps on the device and draws it over the caller's heights. The
 * vertices are copied to the device, while the triangles, normals and maps are viewed in place.
 * The maps and normals live in an inner scope, so they are released once the displacement is done
 * and before the caller grids are drawn. With supersampling, the record's width and height are
 * doubled before the displacement, which moves vertices straight into the doubled grid.
 */
#include "render_triplanar.hpp"

#include "caller_grids.hpp"
#include "mesh_arrays.hpp"
#include "mesh_rasterizer.hpp"

namespace mesh_rasterizer {

namespace {

// Views a caller's map of range cells for the queue; the const is cast away to fit the wrapper's
// constructor.
usm_ptr<float, 2> map_view(const float* map, sycl::range<2> range, sycl::queue& queue) {
  return {range, queue, const_cast<float*>(map), false, true};
}

}  // namespace

void render_displaced_mesh(sycl::queue& queue, const Mesh& mesh, float* heights, const displacement_maps& maps,
                           Parameters& params, const Callbacks& callbacks) {
  MeshRasterizer::vertex_array vertices = vertex_copy(mesh, queue);
  MeshRasterizer::triangle_array triangles = triangle_view(mesh, queue);
  // Rows by columns, taken before any doubling, so the maps and caller grids keep the caller's
  // size.
  const sycl::range<2> range(static_cast<std::size_t>(params.height), static_cast<std::size_t>(params.width));
  const bool supersample = params.supersample != 0;
  {
    usm_ptr<float, 2> xy_map = map_view(maps.xy, range, queue);
    usm_ptr<float, 2> xz_map = map_view(maps.xz, range, queue);
    usm_ptr<float, 2> yz_map = map_view(maps.yz, range, queue);
    if (supersample) {
      // The displacement reads these: a 512-wide map then meets a grid_width of 1024, giving a
      // sample_scale of 0.5.
      params.width *= 2;
      params.height *= 2;
    }
    MeshRasterizer::vertex_array normals = normal_view(mesh, queue);
    if (params.horizontal_displacement != 0)
      MeshRasterizer::process_vertices_with_displacement<true>(vertices, normals, xy_map, xz_map, yz_map, queue,
                                                               params);
    else
      MeshRasterizer::process_vertices_with_displacement<false>(vertices, normals, xy_map, xz_map, yz_map, queue,
                                                                params);
    // Released normals first, then the YZ, XZ and XY maps; each release waits for the displacement, so their
    // memory is free before the grids take theirs.
  }
  draw_over_caller_grids(queue, heights, nullptr, range, supersample, params, vertices, triangles, callbacks,
                         [](MeshRasterizer& rasterizer) { rasterizer.render3_for_device<true, false, true, false>(); });
  // Released in the order triangles, vertices.
}

}  // namespace mesh_rasterizer

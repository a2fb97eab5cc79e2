#include "render_mesh.hpp"

#include <cstdint>

#include "mesh_arrays.hpp"
#include "mesh_rasterizer.hpp"
#include "resampling/box.hpp"

namespace mesh_rasterizer {

namespace {

// The largest side of a triangle's box that is drawn.
constexpr float max_side = 16384.0f;

}  // namespace

void render_mesh(sycl::queue& queue, const Mesh& mesh, float* heights, float* triangle_ids, Parameters& params,
                 const Callbacks& callbacks) {
  MeshRasterizer::vertex_array vertices = vertex_copy(mesh, queue);
  MeshRasterizer::triangle_array triangles = triangle_view(mesh, queue);
  const sycl::range<2> range(static_cast<std::size_t>(params.height), static_cast<std::size_t>(params.width));
  usm_ptr<float, 2> height_grid(range, queue, heights, true, true);
  usm_ptr<float, 2> id_grid(range, queue, triangle_ids, true, true);
  const bool supersample = params.supersample != 0;
  if (supersample) {
    params.width *= 2;
    params.height *= 2;
    // The doubled grids replace these, which must then write nothing back.
    height_grid->host = nullptr;
    id_grid->host = nullptr;
    height_grid = resampling::upsample_box(height_grid);
    id_grid = resampling::upsample_box(id_grid);
  }
  MeshRasterizer::process_vertices(vertices, queue, params);
  {
    Parameters record_copy = params;
    const Callbacks callbacks_copy = callbacks;
    MeshRasterizer rasterizer(queue, height_grid, id_grid, record_copy, vertices, triangles, false, callbacks_copy);
    if (triangle_ids != nullptr)
      rasterizer.render<true, true, true, false>(max_side);
    else
      rasterizer.render<true, false, true, false>(max_side);
    if (supersample) {
      height_grid = resampling::make_downsampled_box(height_grid);
      height_grid->host = heights;
      if (triangle_ids != nullptr) {
        id_grid = resampling::make_downsampled_box(id_grid);
        id_grid->host = triangle_ids;
      }
    }
  }
  // Released in the order ids, heights, triangles, vertices: the grids write the results back.
}

}  // namespace mesh_rasterizer

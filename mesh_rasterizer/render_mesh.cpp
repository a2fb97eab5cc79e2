/*
 * Renders a mesh into the caller's height grid, keeping each cell's highest triangle, and writes
 * triangle ids only when an id grid is held. The caller's grid size is captured before the record
 * is doubled for supersampling. The vertices are then fitted to the doubled size, so the render
 * runs at that size before the grids return to the caller's size.
 */
#include "render_mesh.hpp"

#include <cstdint>

#include "caller_grids.hpp"
#include "mesh_arrays.hpp"
#include "mesh_rasterizer.hpp"

namespace mesh_rasterizer {

namespace {

// The largest side of a triangle's box that is drawn.
constexpr float max_side = 16384.0f;

}  // namespace

void render_mesh(sycl::queue& queue, const Mesh& mesh, float* heights, float* triangle_ids, Parameters& params,
                 const Callbacks& callbacks) {
  MeshRasterizer::vertex_array vertices = vertex_copy(mesh, queue);
  MeshRasterizer::triangle_array triangles = triangle_view(mesh, queue);
  // Taken before the doubling. Example: a 512 x 256 caller grid keeps this range while the record
  // becomes 1024 x 512.
  const sycl::range<2> range(static_cast<std::size_t>(params.height), static_cast<std::size_t>(params.width));
  const bool supersample = params.supersample != 0;
  if (supersample) {
    params.width *= 2;
    params.height *= 2;
  }
  // The fit reads the doubled record, so the vertices land in the supersampled grid.
  MeshRasterizer::process_vertices(vertices, queue, params);
  draw_over_caller_grids(queue, heights, triangle_ids, range, supersample, params, vertices, triangles, callbacks,
                         [](MeshRasterizer& rasterizer) {
                           // The id render is chosen only when the rasterizer holds an id grid.
                           if (rasterizer.ids->data != nullptr)
                             rasterizer.render<true, true, true, false>(max_side);
                           else
                             rasterizer.render<true, false, true, false>(max_side);
                         });
  // Released in the order triangles, vertices.
}

}  // namespace mesh_rasterizer

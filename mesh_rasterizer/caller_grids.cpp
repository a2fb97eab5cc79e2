/*
 * Runs a mesh draw over the caller's height and id grids on the device, optionally at twice their
 * resolution, and leaves the results to reach the caller's arrays when the grids are released.
 */
#include "caller_grids.hpp"

#include "resampling/box.hpp"

namespace mesh_rasterizer {

void draw_over_caller_grids(sycl::queue& queue, float* heights, float* ids, sycl::range<2> range, bool supersample,
                            const Parameters& params, MeshRasterizer::vertex_array& vertices,
                            MeshRasterizer::triangle_array& triangles, const Callbacks& callbacks,
                            void (*draw)(MeshRasterizer&)) {
  usm_ptr<float, 2> height_grid(range, queue, heights, true, true);
  usm_ptr<float, 2> id_grid(range, queue, ids, true, true);
  if (supersample) {
    // The doubled grids replace these, which must then write nothing back.
    height_grid->host = nullptr;
    id_grid->host = nullptr;
    height_grid = resampling::upsample_box(height_grid);
    id_grid = resampling::upsample_box(id_grid);
  }
  Parameters record_copy = params;
  const Callbacks callbacks_copy = callbacks;
  MeshRasterizer rasterizer(queue, height_grid, id_grid, record_copy, vertices, triangles, false, callbacks_copy);
  draw(rasterizer);
  if (supersample) {
    height_grid = resampling::make_downsampled_box(height_grid);
    // The halved grid takes over the caller's array, so its release writes the result into
    // heights.
    height_grid->host = heights;
    // With no ids, the doubled id grid is not halved; its host was cleared above, so it writes
    // nothing back.
    if (ids != nullptr) {
      id_grid = resampling::make_downsampled_box(id_grid);
      id_grid->host = ids;
    }
  }
}

}  // namespace mesh_rasterizer

/*
 * Builds the module object in two ways that differ only in where the height and id grids come
 * from: wrapping the caller's raw arrays, or sharing grids the caller already holds. Both take the
 * grid size from the record's height and width, and both leave the triangle-index grid empty
 * unless it is asked for.
 */
#include "mesh_rasterizer.hpp"

namespace {

sycl::range<2> grid_range_of(const mesh_rasterizer::Parameters& params) {
  // Rows come from height and columns from width, matching the (row, column) order the grids index
  // by.
  return {static_cast<std::size_t>(static_cast<std::int64_t>(params.height)),
          static_cast<std::size_t>(static_cast<std::int64_t>(params.width))};
}

}  // namespace

MeshRasterizer::MeshRasterizer(sycl::queue& queue, float* heights_, float* ids_, mesh_rasterizer::Parameters& params_,
                               vertex_array& vertices_, triangle_array& triangles_, bool triangle_index_,
                               const Callbacks& callbacks)
    : ModuleBase(queue, callbacks, module_id::mesh_rasterizer),
      q(queue),
      params(&params_),
      grid_range(grid_range_of(params_)),
      heights(grid_range, queue, heights_, true, true),
      ids(grid_range, queue, ids_, true, true),
      vertices(&vertices_),
      triangles(&triangles_),
      triangle_index(triangle_index_ ? grid_range : sycl::range<2>(0, 0), queue) {}

MeshRasterizer::MeshRasterizer(sycl::queue& queue, usm_ptr<float, 2>& heights_, usm_ptr<float, 2>& ids_,
                               mesh_rasterizer::Parameters& params_, vertex_array& vertices_,
                               triangle_array& triangles_, bool triangle_index_, const Callbacks& callbacks)
    : ModuleBase(queue, callbacks, module_id::mesh_rasterizer),
      q(queue),
      params(&params_),
      grid_range(grid_range_of(params_)),
      heights(heights_),
      ids(ids_),
      vertices(&vertices_),
      triangles(&triangles_),
      triangle_index(triangle_index_ ? grid_range : sycl::range<2>(0, 0), queue) {}

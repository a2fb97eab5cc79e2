// The part that the mesh renders share once their vertices are in grid space: the caller's grids on the device,
// the optional 2 x 2 supersampling, the rasterizer over them, and the write-back.
#pragma once

#include <sycl/sycl.hpp>

#include "mesh_rasterizer.hpp"
#include "parameters.hpp"

namespace mesh_rasterizer {

// Wraps the caller's heights (and ids when not null) of range (height, width) with write-back, doubles them by
// repetition when supersample (params already holds the doubled size), builds the rasterizer over them with
// copies of params and callbacks, calls draw, and halves the grids back by their 2 x 2 means. Between the doubling
// and the halving no grid writes back, so a failure there leaves the caller's grids as they were. The grids are
// released ids first, and write the results back.
void draw_over_caller_grids(sycl::queue& queue, float* heights, float* ids, sycl::range<2> range, bool supersample,
                            const Parameters& params, MeshRasterizer::vertex_array& vertices,
                            MeshRasterizer::triangle_array& triangles, const Callbacks& callbacks,
                            void (*draw)(MeshRasterizer&));

}  // namespace mesh_rasterizer

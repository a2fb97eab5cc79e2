// The run of MeshRasterizer_RenderMesh inside the export frame: the mesh and grids on the device, the fit into
// the grid, the render, and the optional 2 x 2 supersampling.
#pragma once

#include <sycl/sycl.hpp>

#include "parameters.hpp"

namespace mesh_rasterizer {

// Renders mesh over heights (and its ids into triangle_ids when not null). With supersample, doubles the
// record's width and height, renders at that size and averages 2 x 2 back into the caller's grids. The arguments
// are checked (refusal); failures propagate as exceptions.
void render_mesh(sycl::queue& queue, const Mesh& mesh, float* heights, float* triangle_ids, Parameters& params,
                 const Callbacks& callbacks);

}  // namespace mesh_rasterizer

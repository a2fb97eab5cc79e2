// The run of MeshRasterizer_RenderMeshWithTriplanarDisplacement inside the export frame: the mesh, its normals
// and the three maps on the device, the displacement, and the render over the caller's heights.
#pragma once

#include <sycl/sycl.hpp>

#include "parameters.hpp"

namespace mesh_rasterizer {

// The maps of a displacement run, each of the caller's width x height cells.
struct displacement_maps {
  const float* xy;  // weighed by the normal's z
  const float* xz;  // by its y
  const float* yz;  // by its x
};

// Displaces mesh (x and y fractions of the grid, z in height units) along its normals by the three maps and
// renders it over heights, each cell keeping the higher value. With supersample, doubles the record's width and
// height, renders at that size and averages 2 x 2 back. The arguments are checked (refusal of the record,
// displacement_refusal); failures propagate as exceptions.
void render_displaced_mesh(sycl::queue& queue, const Mesh& mesh, float* heights, const displacement_maps& maps,
                           Parameters& params, const Callbacks& callbacks);

}  // namespace mesh_rasterizer

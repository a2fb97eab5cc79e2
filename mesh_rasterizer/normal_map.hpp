// The run of MeshRasterizer_ComputeTangentSpaceNormals inside the export frame: the mesh on the device, its
// vertex frames on the host, and the bake.
#pragma once

#include <sycl/sycl.hpp>

#include "parameters.hpp"

namespace mesh_rasterizer {

// Bakes the tangent-space normal map of heights under mesh (x and y fractions of the grid, z heights times
// height_ratio) into the three channel grids and the sample positions. heights come back unchanged; the mesh and
// the record are not written. The arguments are checked (normal_map_refusal, refusal of the mesh); failures
// propagate as exceptions.
void bake_normal_map(sycl::queue& queue, const Mesh& mesh, float* heights, float* x_channel, float* y_channel,
                     float* z_channel, sycl::float2* sample_positions, const Parameters& params,
                     const Callbacks& callbacks);

}  // namespace mesh_rasterizer

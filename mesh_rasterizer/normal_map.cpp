/*
 * Bakes a tangent-space normal map: the mesh goes to the queue as copied vertices and viewed
 * triangles, a rasterizer is built over the caller's heights with no id grid, and the
 * host-computed vertex frames drive the bake.
 */
#include "normal_map.hpp"

#include "mesh_arrays.hpp"
#include "mesh_rasterizer.hpp"
#include "vertex_frames.hpp"

namespace mesh_rasterizer {

void bake_normal_map(sycl::queue& queue, const Mesh& mesh, float* heights, float* x_channel, float* y_channel,
                     float* z_channel, sycl::float2* sample_positions, const Parameters& params,
                     const Callbacks& callbacks) {
  MeshRasterizer::vertex_array vertices = vertex_copy(mesh, queue);
  MeshRasterizer::triangle_array triangles = triangle_view(mesh, queue);
  // The rasterizer is given a copy, so the caller's const record is left as it came.
  Parameters record_copy = params;
  const Callbacks callbacks_copy = callbacks;
  MeshRasterizer rasterizer(queue, heights, nullptr, record_copy, vertices, triangles, true, callbacks_copy);
  // The normals and tangents come from the caller's mesh on the host, not from the device copy.
  vertex_frames frames = compute_vertex_normals_and_tangents(mesh);
  rasterizer.compute_tangent_space_normals(x_channel, y_channel, z_channel, sample_positions, frames.normals,
                                           frames.tangents);
  // The object goes before the arrays it borrows, writing the unchanged heights back.
}

}  // namespace mesh_rasterizer

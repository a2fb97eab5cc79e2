// MeshRasterizer_RenderMesh: a triangle mesh fitted into the grid and drawn over the caller's heights.
// MeshRasterizer_RenderPointCloud: a point cloud triangulated and drawn, with attributes painted per triangle.
// MeshRasterizer_ComputeTangentSpaceNormals: a heightfield's normal map relative to a coarse mesh over it.
// MeshRasterizer_RenderMeshWithTriplanarDisplacement: a mesh moved along its normals by three maps, then drawn.
#include "frame/export_frame.hpp"
#include "frame/queues.hpp"
#include "mesh_rasterizer/normal_map.hpp"
#include "mesh_rasterizer/parameters.hpp"
#include "mesh_rasterizer/render_mesh.hpp"
#include "mesh_rasterizer/render_point_cloud.hpp"
#include "mesh_rasterizer/render_triplanar.hpp"
#include "pelorin_terrain.h"

// triangle_ids is not in the null check. The parameters are judged before the mesh, so when both
// are wrong the parameters' reason is the one reported.
extern "C" PELORIN_API RunStatus MeshRasterizer_RenderMesh(PelorinQueue* handle, const MeshData* mesh, float* heights,
                                                           float* triangle_ids, MeshParameters* parameters,
                                                           const Callbacks* callbacks) {
  if (handle == nullptr || mesh == nullptr || heights == nullptr || parameters == nullptr || callbacks == nullptr)
    return refuse_run(callbacks, "mesh rendering needs a queue, a mesh, heights, parameters and callbacks");
  if (const auto reason = mesh_rasterizer::refusal(*parameters)) return refuse_run(callbacks, *reason);
  if (const auto reason = mesh_rasterizer::refusal(*mesh)) return refuse_run(callbacks, *reason);
  sycl::queue& queue = *queue_of(handle);
  // The mesh is taken once as a mesh_rasterizer::Mesh value, and both the memory estimate and the
  // render use that value.
  const mesh_rasterizer::Mesh arrays = *mesh;
  const Callbacks record = *callbacks;
  // Unlike the other three exports here, the parameters are not copied: the estimate and the
  // render read the caller's struct through *parameters.
  return run_export(queue, record, module_id::mesh_rasterizer, mesh_rasterizer::memory_estimate(arrays, *parameters),
                    cancellation::not_reported, [&] {
                      mesh_rasterizer::render_mesh(queue, arrays, heights, triangle_ids, *parameters, record);
                      return false;
                    });
}

// points is not in the null check: point_cloud_refusal receives it together with the parameters
// and decides. The three attribute grids are optional.
extern "C" PELORIN_API RunStatus MeshRasterizer_RenderPointCloud(PelorinQueue* handle, const float* points,
                                                                 float* heights, float* triangle_ids,
                                                                 float* attribute_a, float* attribute_b,
                                                                 float* attribute_c, const MeshParameters* parameters,
                                                                 const Callbacks* callbacks) {
  if (handle == nullptr || heights == nullptr || triangle_ids == nullptr || parameters == nullptr ||
      callbacks == nullptr)
    return refuse_run(callbacks, "a point-cloud render needs a queue, heights, triangle ids, parameters and callbacks");
  if (const auto reason = mesh_rasterizer::point_cloud_refusal(*parameters, points))
    return refuse_run(callbacks, *reason);
  sycl::queue& queue = *queue_of(handle);
  const mesh_rasterizer::Parameters params = *parameters;
  const Callbacks record = *callbacks;
  // The three attribute grids travel together, each possibly null.
  const mesh_rasterizer::attribute_outputs attributes{attribute_a, attribute_b, attribute_c};
  return run_export(
      queue, record, module_id::mesh_rasterizer,
      mesh_rasterizer::point_cloud_memory_estimate(params, attribute_a != nullptr), cancellation::not_reported, [&] {
        mesh_rasterizer::render_point_cloud(queue, points, heights, triangle_ids, attributes, params, record);
        return false;
      });
}

// All nine pointers are required here. The parameters are judged by normal_map_refusal rather than
// refusal, while the mesh check is the same one RenderMesh uses.
extern "C" PELORIN_API RunStatus MeshRasterizer_ComputeTangentSpaceNormals(
    PelorinQueue* handle, const MeshData* mesh, float* heights, float* x_channel, float* y_channel, float* z_channel,
    float* sample_positions, const MeshParameters* parameters, const Callbacks* callbacks) {
  if (handle == nullptr || mesh == nullptr || heights == nullptr || x_channel == nullptr || y_channel == nullptr ||
      z_channel == nullptr || sample_positions == nullptr || parameters == nullptr || callbacks == nullptr)
    return refuse_run(callbacks,
                      "a normal map needs a queue, a mesh, heights, three channel grids, sample positions, parameters "
                      "and callbacks");
  if (const auto reason = mesh_rasterizer::normal_map_refusal(*parameters)) return refuse_run(callbacks, *reason);
  if (const auto reason = mesh_rasterizer::refusal(*mesh)) return refuse_run(callbacks, *reason);
  sycl::queue& queue = *queue_of(handle);
  const mesh_rasterizer::Mesh arrays = *mesh;
  // record_copy holds a copy of the parameters, and record holds the callbacks; the estimate and
  // the bake both read the copy.
  const mesh_rasterizer::Parameters record_copy = *parameters;
  const Callbacks record = *callbacks;
  return run_export(queue, record, module_id::mesh_rasterizer, mesh_rasterizer::memory_estimate(arrays, record_copy),
                    cancellation::not_reported, [&] {
                      // The caller's float buffer is read as consecutive x, y pairs, so it must
                      // hold two floats per sample position.
                      mesh_rasterizer::bake_normal_map(queue, arrays, heights, x_channel, y_channel, z_channel,
                                                       reinterpret_cast<sycl::float2*>(sample_positions), record_copy,
                                                       record);
                      return false;
                    });
}

// All three displacement maps are required. The parameters get the same refusal as RenderMesh, but
// the mesh is judged by displacement_refusal instead.
extern "C" PELORIN_API RunStatus MeshRasterizer_RenderMeshWithTriplanarDisplacement(
    PelorinQueue* handle, const MeshData* mesh, float* heights, const float* displacement_xy,
    const float* displacement_xz, const float* displacement_yz, MeshParameters* parameters,
    const Callbacks* callbacks) {
  if (handle == nullptr || mesh == nullptr || heights == nullptr || displacement_xy == nullptr ||
      displacement_xz == nullptr || displacement_yz == nullptr || parameters == nullptr || callbacks == nullptr)
    return refuse_run(callbacks,
                      "a displaced mesh render needs a queue, a mesh, heights, three displacement maps, parameters "
                      "and callbacks");
  if (const auto reason = mesh_rasterizer::refusal(*parameters)) return refuse_run(callbacks, *reason);
  if (const auto reason = mesh_rasterizer::displacement_refusal(*mesh)) return refuse_run(callbacks, *reason);
  sycl::queue& queue = *queue_of(handle);
  const mesh_rasterizer::Mesh arrays = *mesh;
  const Callbacks record = *callbacks;
  // The three maps travel together and are passed to the render as given.
  const mesh_rasterizer::displacement_maps maps{displacement_xy, displacement_xz, displacement_yz};
  // The estimate comes from the displacement variant, computed from the mesh and the caller's
  // parameters, which are not copied.
  return run_export(queue, record, module_id::mesh_rasterizer,
                    mesh_rasterizer::displacement_memory_estimate(arrays, *parameters), cancellation::not_reported,
                    [&] {
                      mesh_rasterizer::render_displaced_mesh(queue, arrays, heights, maps, *parameters, record);
                      return false;
                    });
}

#include "mesh_arrays.hpp"

#include <cstdint>

namespace mesh_rasterizer {

MeshRasterizer::vertex_array vertex_copy(const Mesh& mesh, sycl::queue& queue) {
  return {mesh.vertex_count, queue, reinterpret_cast<sycl::float3*>(const_cast<float*>(mesh.vertices)), false, false};
}

MeshRasterizer::triangle_array triangle_view(const Mesh& mesh, sycl::queue& queue) {
  auto* const data = reinterpret_cast<sycl::uint3*>(const_cast<std::uint32_t*>(mesh.triangles));
  const bool aligned = reinterpret_cast<std::uintptr_t>(data) % 16 == 0;
  return {mesh.triangle_count, queue, data, false, aligned};
}

}  // namespace mesh_rasterizer

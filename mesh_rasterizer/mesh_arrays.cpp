#include "mesh_arrays.hpp"

#include <cstdint>

namespace mesh_rasterizer {

namespace {

// A host's array of 16-byte elements may lie on a smaller boundary: only an aligned one is used in place.
bool aligned_for_elements(const void* data) { return reinterpret_cast<std::uintptr_t>(data) % 16 == 0; }

}  // namespace

MeshRasterizer::vertex_array vertex_copy(const Mesh& mesh, sycl::queue& queue) {
  return {mesh.vertex_count, queue, reinterpret_cast<sycl::float3*>(const_cast<float*>(mesh.vertices)), false, false};
}

MeshRasterizer::triangle_array triangle_view(const Mesh& mesh, sycl::queue& queue) {
  auto* const data = reinterpret_cast<sycl::uint3*>(const_cast<std::uint32_t*>(mesh.triangles));
  return {mesh.triangle_count, queue, data, false, aligned_for_elements(data)};
}

MeshRasterizer::vertex_array normal_view(const Mesh& mesh, sycl::queue& queue) {
  auto* const data = reinterpret_cast<sycl::float3*>(const_cast<float*>(mesh.normals));
  return {mesh.vertex_count, queue, data, false, aligned_for_elements(data)};
}

}  // namespace mesh_rasterizer

// The caller's mesh arrays as the mesh runs hold them on the device.
#pragma once

#include <sycl/sycl.hpp>

#include "mesh_rasterizer.hpp"
#include "parameters.hpp"

namespace mesh_rasterizer {

// A device copy of the vertices of its own, whatever the device, as the runs move them in place; never written
// back.
MeshRasterizer::vertex_array vertex_copy(const Mesh& mesh, sycl::queue& queue);

// The triangles, used in place on a CPU device when the caller's array is aligned for 16-byte elements; never
// written back.
MeshRasterizer::triangle_array triangle_view(const Mesh& mesh, sycl::queue& queue);

// The per-vertex normals, used in place as the triangles are; never written back.
MeshRasterizer::vertex_array normal_view(const Mesh& mesh, sycl::queue& queue);

}  // namespace mesh_rasterizer

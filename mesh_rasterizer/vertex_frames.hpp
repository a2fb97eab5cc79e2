// The per-vertex frames of a mesh that the normal-map bake interpolates: normals and tangents, each the
// angle-weighted sum over the vertex's triangles.
#pragma once

#include <vector>

#include <sycl/sycl.hpp>

#include "parameters.hpp"

namespace mesh_rasterizer {

struct vertex_frames {
  std::vector<sycl::float3> normals;
  std::vector<sycl::float3> tangents;
};

// For every vertex, in the mesh's own units: the unit sum over its triangles of the corner angle times the face
// normal -C / |C| (C = (P1 - P0) x (P2 - P0), so counter-clockwise triangles in x and y face down), and of the
// corner angle times (1, 0, -C.x / C.z), the direction of rising x in the triangle's plane. A triangle without a
// finite positive area adds nothing, and one with C.z = 0 adds no tangent; a vertex nothing adds to keeps zero
// vectors. The mesh is taken as checked (indices below vertex_count).
vertex_frames compute_vertex_normals_and_tangents(const Mesh& mesh);

}  // namespace mesh_rasterizer

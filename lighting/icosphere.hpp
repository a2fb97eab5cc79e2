// The icosphere: an icosahedron whose faces are split into four a number of times, its vertices pushed out onto
// the unit sphere. Its vertices are the sky directions of the ambient-occlusion pass.
#pragma once

#include <cstdint>
#include <vector>

#include <sycl/sycl.hpp>

namespace lighting {

// An edge between two vertices; a subdivision fills in the vertex at its middle and its two halves in the next
// mesh (the half at first vertex, then the half at second vertex).
struct IcosphereEdge {
  std::uint32_t first, second;
  std::uint32_t midpoint, first_child, second_child;
};

// Three edges that close a triangle, the first two sharing a vertex.
struct IcosphereFace {
  std::uint32_t edges[3];
};

struct IcosphereMesh {
  std::vector<sycl::float3> vertices;  // unit length
  std::vector<IcosphereEdge> edges;
  std::vector<IcosphereFace> faces;
};

// The icosahedron: 12 vertices, 30 edges, 20 faces.
IcosphereMesh icosahedron();

// Replaces mesh by its subdivision: each edge's midpoint becomes a vertex, each face four faces. The vertices
// keep their order and the midpoints follow in edge order.
void subdivide(IcosphereMesh& mesh);

// The vertices of the icosahedron subdivided n times, 10 x 4^n + 2 of them in construction order; the 12 base
// vertices for n <= 0. Assumes n <= 8: the runs refuse larger counts, and the mesh grows fourfold per round.
std::vector<sycl::float3> icosphere_vertices(std::int32_t n);

}  // namespace lighting

/*
 * Builds icosphere vertex sets: a fixed icosahedron, then any number of rounds that split every
 * face into four. A round gives each edge a midpoint vertex and two half edges, and records them
 * back into the old edge. It then uses those records to wire each old face's four children in the
 * new mesh. Vertices keep their indices across rounds, so the first 12 are always the
 * icosahedron's and each round appends one midpoint per old edge.
 */
#include "icosphere.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <utility>

namespace lighting {
namespace {

// The two poles on the x axis, five vertices around each at 0.4472136 from the yz plane.
constexpr float icosahedron_vertices[12][3] = {
    {1.0f, 0.0f, 0.0f},
    {0.4472136f, 0.0f, 0.8944272f},
    {0.4472136f, 0.8506508f, 0.2763932f},
    {0.4472136f, 0.5257311f, -0.7236068f},
    {0.4472136f, -0.5257311f, -0.7236068f},
    {0.4472136f, -0.8506508f, 0.2763932f},
    {-0.4472136f, 0.0f, -0.8944272f},
    {-0.4472136f, -0.8506508f, -0.2763932f},
    {-0.4472136f, -0.5257311f, 0.7236068f},
    {-0.4472136f, 0.5257311f, 0.7236068f},
    {-0.4472136f, 0.8506508f, -0.2763932f},
    {-1.0f, 0.0f, 0.0f},
};

// Each entry is a pair of vertex indices, and its position in this table is the index that faces
// use.
constexpr std::uint32_t icosahedron_edges[30][2] = {
    {0, 1}, {0, 2},  {0, 3},  {0, 4},  {0, 5}, {1, 2},  {2, 3},  {3, 4},   {4, 5},  {5, 1},
    {1, 9}, {9, 2},  {2, 10}, {10, 3}, {3, 6}, {6, 4},  {4, 7},  {7, 5},   {5, 8},  {8, 1},
    {8, 9}, {9, 10}, {10, 6}, {6, 7},  {7, 8}, {6, 11}, {9, 11}, {10, 11}, {7, 11}, {8, 11},
};

// Each face names three indices into icosahedron_edges, the first two sharing a vertex as
// subdivide needs; face {0, 1, 5}, for example, is edges 0-1, 0-2 and 1-2, sharing vertex 0.
constexpr IcosphereFace icosahedron_faces[20] = {
    {{0, 1, 5}},    {{1, 2, 6}},    {{2, 3, 7}},    {{3, 4, 8}},    {{0, 4, 9}},    {{9, 18, 19}},  {{10, 19, 20}},
    {{5, 11, 10}},  {{6, 12, 13}},  {{13, 14, 22}}, {{7, 14, 15}},  {{15, 16, 23}}, {{8, 16, 17}},  {{29, 24, 28}},
    {{20, 29, 26}}, {{21, 26, 27}}, {{22, 25, 27}}, {{23, 25, 28}}, {{11, 12, 21}}, {{17, 18, 24}},
};

// The middle of the arc from a to b: their sum scaled by the reciprocal of its length.
sycl::float3 unit_midpoint(const sycl::float3& a, const sycl::float3& b) {
  const float x = a.x() + b.x(), y = a.y() + b.y(), z = a.z() + b.z();
  const float reciprocal_length = 1.0f / std::sqrt(x * x + y * y + z * z);
  return {x * reciprocal_length, y * reciprocal_length, z * reciprocal_length};
}

// The vertex two edges share, testing first with first, second with first, first with second, second with second.
std::uint32_t shared_vertex(const IcosphereEdge& a, const IcosphereEdge& b) {
  // Callers pass a face's first two edges, which share a vertex; for edges with no shared vertex,
  // b.second comes back.
  if (a.first == b.first || a.second == b.first) return b.first;
  return b.second;
}

std::uint32_t other_vertex(const IcosphereEdge& edge, std::uint32_t vertex) {
  return edge.first == vertex ? edge.second : edge.first;
}

// The half of a split edge that ends at one of its vertices.
std::uint32_t child_at(const IcosphereEdge& edge, std::uint32_t vertex) {
  // A vertex that is not an endpoint of the edge gets second_child.
  return vertex == edge.first ? edge.first_child : edge.second_child;
}

std::uint32_t other_child(const IcosphereEdge& edge, std::uint32_t child) {
  return child == edge.first_child ? edge.second_child : edge.first_child;
}

}  // namespace

IcosphereMesh icosahedron() {
  IcosphereMesh mesh;
  for (const auto& v : icosahedron_vertices) mesh.vertices.push_back({v[0], v[1], v[2]});
  // midpoint and both children stay 0 until a subdivision writes them.
  for (const auto& e : icosahedron_edges) mesh.edges.push_back({e[0], e[1], 0, 0, 0});
  mesh.faces.assign(std::begin(icosahedron_faces), std::end(icosahedron_faces));
  return mesh;
}

void subdivide(IcosphereMesh& mesh) {
  const std::size_t vertex_count = mesh.vertices.size(), edge_count = mesh.edges.size();
  const std::size_t face_count = mesh.faces.size();
  IcosphereMesh next;
  // Each old edge adds one vertex and two halves, each face three inner edges and four faces: the
  // icosahedron's 12, 30, 20 become 42, 120, 80.
  next.vertices.resize(vertex_count + edge_count);
  next.edges.resize(2 * edge_count + 3 * face_count);
  next.faces.resize(4 * face_count);
  std::copy(mesh.vertices.begin(), mesh.vertices.end(), next.vertices.begin());

  // This loop must finish before the face loop, which reads the midpoint and children of any edge
  // a face names; it writes them into the old mesh's edges.
  for (std::size_t j = 0; j < edge_count; ++j) {
    IcosphereEdge& edge = mesh.edges[j];
    const auto midpoint = static_cast<std::uint32_t>(vertex_count + j);
    next.vertices[midpoint] = unit_midpoint(mesh.vertices[edge.first], mesh.vertices[edge.second]);
    edge.midpoint = midpoint;
    edge.first_child = static_cast<std::uint32_t>(2 * j);
    edge.second_child = static_cast<std::uint32_t>(2 * j + 1);
    next.edges[2 * j] = {edge.first, midpoint, 0, 0, 0};
    next.edges[2 * j + 1] = {midpoint, edge.second, 0, 0, 0};
  }

  // Each face becomes a corner face at each of its vertices and the inner face of its three midpoints.
  for (std::size_t l = 0; l < face_count; ++l) {
    const IcosphereFace& face = mesh.faces[l];
    const IcosphereEdge& e0 = mesh.edges[face.edges[0]];
    const IcosphereEdge& e1 = mesh.edges[face.edges[1]];
    const IcosphereEdge& e2 = mesh.edges[face.edges[2]];
    // Face {0, 1, 5}: s is vertex 0 and l_vertex 1, so the faces are the corners at 0, at 1 and at
    // the third vertex 2, then the inner face. In each new face the first two edges again share a
    // vertex, so the next round can rely on it.
    const std::uint32_t s = shared_vertex(e0, e1);
    const std::uint32_t l_vertex = other_vertex(e0, s);
    const std::uint32_t e2_at_l = child_at(e2, l_vertex);
    const std::uint32_t e1_at_s = child_at(e1, s);
    // The inner edges follow all 2 x edge_count halves, three per old face, in face order.
    const auto k = static_cast<std::uint32_t>(2 * edge_count + 3 * l);
    next.edges[k] = {e0.midpoint, e1.midpoint, 0, 0, 0};
    next.edges[k + 1] = {e0.midpoint, e2.midpoint, 0, 0, 0};
    next.edges[k + 2] = {e1.midpoint, e2.midpoint, 0, 0, 0};
    next.faces[4 * l] = {{child_at(e0, s), e1_at_s, k}};
    next.faces[4 * l + 1] = {{child_at(e0, l_vertex), e2_at_l, k + 1}};
    next.faces[4 * l + 2] = {{other_child(e2, e2_at_l), other_child(e1, e1_at_s), k + 2}};
    next.faces[4 * l + 3] = {{k, k + 1, k + 2}};
  }
  // The old mesh, with the midpoints and children just written into it, is discarded.
  mesh = std::move(next);
}

std::vector<sycl::float3> icosphere_vertices(std::int32_t n) {
  IcosphereMesh mesh = icosahedron();
  for (std::int32_t round = 0; round < n; ++round) subdivide(mesh);
  return std::move(mesh.vertices);
}

}  // namespace lighting

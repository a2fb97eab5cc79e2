// The icosphere: its mesh counts and Euler characteristic, the subdivision's edges and faces, and vertices that are
// unit length, distinct and the normalised sums of their edges' ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "lighting/icosphere.hpp"

namespace lighting {
namespace {

// At round 6 the mesh has 10 × 4096 + 2 = 40962 vertices, 122880 edges and 81920 faces.
constexpr std::int32_t deepest_round = 6;

// Computed in double, so float rounding in the sum does not eat into the 3e-7 tolerances.
double length(const sycl::float3& v) {
  return std::sqrt(double(v.x()) * v.x() + double(v.y()) * v.y() + double(v.z()) * v.z());
}

// A byte comparison of the three floats: +0 and -0 differ, and identical NaNs match.
bool same_bits(const sycl::float3& a, const sycl::float3& b) { return std::memcmp(&a, &b, 3 * sizeof(float)) == 0; }

// The closest two vertices, by a sweep along x.
double closest_pair(std::vector<sycl::float3> vertices) {
  std::sort(vertices.begin(), vertices.end(), [](const auto& a, const auto& b) { return a.x() < b.x(); });
  // 2 is the diameter of the unit sphere, so any pair of unit vertices lies closer. With fewer
  // than two vertices, 2 is returned.
  double closest = 2.0;
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    // Sorted by x, the inner loop can stop once the x gap alone reaches the closest distance so
    // far, because no later vertex can be nearer.
    for (std::size_t j = i + 1; j < vertices.size() && vertices[j].x() - vertices[i].x() < closest; ++j) {
      const sycl::float3 d{vertices[j].x() - vertices[i].x(), vertices[j].y() - vertices[i].y(),
                           vertices[j].z() - vertices[i].z()};
      closest = std::min(closest, length(d));
    }
  }
  return closest;
}

TEST(Icosphere, EveryRoundQuadruplesTheFacesAndKeepsTheEulerCharacteristic) {
  IcosphereMesh mesh = icosahedron();
  for (std::int32_t n = 0; n <= deepest_round; ++n) {
    SCOPED_TRACE(n);
    // quarters is 4^n. For n = 1 that gives 42 vertices, 120 edges and 80 faces, and 42 - 120 + 80
    // = 2.
    const std::uint64_t quarters = std::uint64_t{1} << (2 * n);
    EXPECT_EQ(mesh.vertices.size(), 10 * quarters + 2);
    EXPECT_EQ(mesh.edges.size(), 30 * quarters);
    EXPECT_EQ(mesh.faces.size(), 20 * quarters);
    EXPECT_EQ(std::int64_t(mesh.vertices.size()) - std::int64_t(mesh.edges.size()) + std::int64_t(mesh.faces.size()),
              2);
    // The last round is checked without subdividing again.
    if (n < deepest_round) subdivide(mesh);
  }
}

// In every face the first two edges share a vertex and the three close a triangle.
TEST(Icosphere, EveryFaceIsATriangleWhoseFirstTwoEdgesMeet) {
  IcosphereMesh mesh = icosahedron();
  for (std::int32_t n = 0; n <= deepest_round; ++n) {
    SCOPED_TRACE(n);
    for (std::size_t l = 0; l < mesh.faces.size(); ++l) {
      const IcosphereEdge* e[3];
      for (int i = 0; i < 3; ++i) e[i] = &mesh.edges[mesh.faces[l].edges[i]];
      // Size 3 means edges 0 and 1 share exactly one vertex. Size 4 would mean they are disjoint,
      // and size 2 would mean they are the same edge.
      const std::set<std::uint32_t> first_two{e[0]->first, e[0]->second, e[1]->first, e[1]->second};
      ASSERT_EQ(first_two.size(), 3u) << "face " << l;
      std::multiset<std::uint32_t> ends;
      for (const auto* edge : e) ends.insert({edge->first, edge->second});
      // Every end appearing exactly twice among the six ends is what closes the three edges into a
      // triangle.
      for (const std::uint32_t vertex : ends) ASSERT_EQ(ends.count(vertex), 2u) << "face " << l;
      ASSERT_EQ(std::set<std::uint32_t>(ends.begin(), ends.end()), first_two) << "face " << l;
    }
    if (n < deepest_round) subdivide(mesh);
  }
}

// Edge j of a round splits at the new vertex V + j into edges 2j and 2j + 1 of the next; the vertices before it
// keep their bits.
TEST(Icosphere, EachEdgeSplitsAtItsNormalisedMidpoint) {
  IcosphereMesh mesh = icosahedron();
  for (std::int32_t n = 0; n < deepest_round; ++n) {
    SCOPED_TRACE(n);
    // Subdividing a copy leaves the previous round intact for the comparisons.
    IcosphereMesh next = mesh;
    subdivide(next);
    const std::size_t v = mesh.vertices.size();
    for (std::size_t j = 0; j < mesh.edges.size(); ++j) {
      const IcosphereEdge& edge = mesh.edges[j];
      // New vertices follow the v old ones in edge order. Round 0 has 12 vertices, so edge 0's
      // midpoint is vertex 12.
      const auto midpoint = static_cast<std::uint32_t>(v + j);
      ASSERT_EQ(next.edges[2 * j].first, edge.first) << j;
      ASSERT_EQ(next.edges[2 * j].second, midpoint) << j;
      ASSERT_EQ(next.edges[2 * j + 1].first, midpoint) << j;
      ASSERT_EQ(next.edges[2 * j + 1].second, edge.second) << j;
      const sycl::float3 &a = mesh.vertices[edge.first], &b = mesh.vertices[edge.second];
      const double sum[3] = {double(a.x()) + b.x(), double(a.y()) + b.y(), double(a.z()) + b.z()};
      const double sum_length = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
      // The expected midpoint is the ends' sum divided by its length, both in double.
      for (int axis = 0; axis < 3; ++axis) ASSERT_NEAR(next.vertices[midpoint][axis], sum[axis] / sum_length, 3e-7);
    }
    for (std::size_t i = 0; i < v; ++i) ASSERT_TRUE(same_bits(next.vertices[i], mesh.vertices[i])) << i;
    mesh = std::move(next);
  }
}

TEST(Icosphere, VerticesAreUnitLengthAndDistinct) {
  for (std::int32_t n = 0; n <= deepest_round; ++n) {
    SCOPED_TRACE(n);
    const std::vector<sycl::float3> vertices = icosphere_vertices(n);
    // Checked per vertex so that a failure names the index.
    for (std::size_t i = 0; i < vertices.size(); ++i) ASSERT_NEAR(length(vertices[i]), 1.0, 3e-7) << i;
    // Neighbours lie about 1.1 / 2^n apart.
    EXPECT_GT(closest_pair(vertices), 0.5 / double(1 << n));
  }
}

TEST(Icosphere, NoRoundsGiveTheIcosahedronAndTheFirstMidpointLiesBetweenItsEnds) {
  const std::vector<sycl::float3> base = icosahedron().vertices;
  // Zero, negative and INT_MIN rounds all yield the icosahedron. INT_MIN is spelt -2147483647 - 1
  // because 2147483648 does not fit in an int.
  for (const std::int32_t n : {0, -1, -2147483647 - 1}) {
    const std::vector<sycl::float3> vertices = icosphere_vertices(n);
    ASSERT_EQ(vertices.size(), 12u) << n;
    for (std::size_t i = 0; i < 12; ++i) EXPECT_TRUE(same_bits(vertices[i], base[i])) << n << ", " << i;
  }
  // (1, 0, 2) / √5 rounds to (0.4472136, 0, 0.8944272).
  EXPECT_TRUE(same_bits(base[1], sycl::float3{0.4472136f, 0.0f, 0.8944272f}));
  // Vertex 12 is the first vertex the first round adds.
  const sycl::float3 vertex_12 = icosphere_vertices(1)[12];
  EXPECT_FLOAT_EQ(vertex_12.x(), 0.8506508f);
  EXPECT_EQ(vertex_12.y(), 0.0f);
  EXPECT_FLOAT_EQ(vertex_12.z(), 0.5257311f);
}

}  // namespace
}  // namespace lighting

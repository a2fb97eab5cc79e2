// The per-vertex normals and tangents: radial on an octahedron, unchanged by splitting a face, unit tangents
// along x, and degenerate triangles that spoil nothing around them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "host_kit/mesh_shapes.hpp"
#include "mesh_rasterizer/vector3.hpp"
#include "mesh_rasterizer/vertex_frames.hpp"
#include "tests/support/grid_comparison.hpp"

namespace {

using namespace mesh_rasterizer;
using test_support::bits;

sycl::float3 vertex_of(const host_mesh& m, std::uint32_t i) {
  return sycl::float3(m.vertices[4 * i], m.vertices[4 * i + 1], m.vertices[4 * i + 2]);
}

// Adds triangle (a, b, c) wound so that its face normal -C / |C| points away from the origin.
void add_outward(host_mesh& m, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  const sycl::float3 pa = vertex_of(m, a);
  const sycl::float3 C = cross(difference(vertex_of(m, b), pa), difference(vertex_of(m, c), pa));
  if (dot(C, pa) > 0.0f)
    m.add_triangle(a, c, b);
  else
    m.add_triangle(a, b, c);
}

void expect_near(const sycl::float3& got, const sycl::float3& expected, float tolerance) {
  EXPECT_NEAR(got.x(), expected.x(), tolerance);
  EXPECT_NEAR(got.y(), expected.y(), tolerance);
  EXPECT_NEAR(got.z(), expected.z(), tolerance);
}

bool finite(const sycl::float3& v) { return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z()); }

// A bumpy sheet over [0, 4] x [0, 4], its triangles facing up.
host_mesh sheet() {
  host_mesh m;
  std::mt19937 random(5);
  std::uniform_real_distribution<float> bump(-0.3f, 0.3f);
  for (std::uint32_t y = 0; y < 5; ++y)
    for (std::uint32_t x = 0; x < 5; ++x) m.add_vertex(static_cast<float>(x), static_cast<float>(y), bump(random));
  for (std::uint32_t y = 0; y < 4; ++y)
    for (std::uint32_t x = 0; x < 4; ++x) {
      const std::uint32_t a = y * 5 + x;
      m.add_triangle(a, a + 6, a + 1);
      m.add_triangle(a, a + 5, a + 6);
    }
  return m;
}

TEST(VertexFramesTest, AnOctahedronHasRadialNormals) {
  host_mesh m;
  const float corners[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const auto& c : corners) m.add_vertex(c[0], c[1], c[2]);
  for (const std::uint32_t x : {0u, 1u})
    for (const std::uint32_t y : {2u, 3u})
      for (const std::uint32_t z : {4u, 5u}) add_outward(m, x, y, z);
  const vertex_frames frames = compute_vertex_normals_and_tangents(m.record());
  for (std::uint32_t v = 0; v < 6; ++v) {
    SCOPED_TRACE(v);
    expect_near(frames.normals[v], vertex_of(m, v), 1e-6f);
  }
}

TEST(VertexFramesTest, SplittingAFaceIntoTwoCoplanarTrianglesChangesNoNormal) {
  const host_mesh whole = sheet();
  host_mesh split = whole;
  // Triangle 9 (a, b, c) becomes (a, b, m) and (a, m, c), m a new vertex halfway along the edge (b, c).
  const std::uint32_t* t = &whole.triangles[4 * 9];
  const sycl::float3 b = vertex_of(whole, t[1]), c = vertex_of(whole, t[2]);
  split.add_vertex(0.5f * (b.x() + c.x()), 0.5f * (b.y() + c.y()), 0.5f * (b.z() + c.z()));
  const std::uint32_t middle = split.vertex_count() - 1;
  split.triangles[4 * 9 + 2] = middle;
  split.add_triangle(t[0], middle, t[2]);
  const vertex_frames before = compute_vertex_normals_and_tangents(whole.record());
  const vertex_frames after = compute_vertex_normals_and_tangents(split.record());
  for (std::uint32_t v = 0; v < whole.vertex_count(); ++v) {
    SCOPED_TRACE(v);
    expect_near(after.normals[v], before.normals[v], 2e-6f);
  }
}

TEST(VertexFramesTest, TangentsAreUnitVectorsAlongX) {
  const vertex_frames frames = compute_vertex_normals_and_tangents(sheet().record());
  for (const sycl::float3& tangent : frames.tangents) {
    EXPECT_EQ(bits(tangent.y()), bits(0.0f));
    EXPECT_NEAR(length(tangent), 1.0f, 1e-6f);
    EXPECT_GT(tangent.x(), 0.0f);
  }
  for (const sycl::float3& normal : frames.normals) EXPECT_GT(normal.z(), 0.0f) << "the sheet faces up";
}

// Triangles without area, standing upright (C.z = 0) or so thin that the cosine of a corner may round past 1
// leave their neighbours' frames finite; one without area changes no bit of any frame.
TEST(VertexFramesTest, DegenerateTrianglesLeaveTheirNeighboursFinite) {
  const host_mesh sound = sheet();
  const vertex_frames expected = compute_vertex_normals_and_tangents(sound.record());
  host_mesh spoilt = sound;
  spoilt.add_triangle(6, 6, 7);  // a repeated corner
  const sycl::float3 six = vertex_of(sound, 6);
  spoilt.add_vertex(six.x(), six.y(), six.z());
  spoilt.add_triangle(6, spoilt.vertex_count() - 1, 7);  // two corners in one place
  const vertex_frames without_area = compute_vertex_normals_and_tangents(spoilt.record());
  for (std::uint32_t v = 0; v < sound.vertex_count(); ++v)
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(bits(without_area.normals[v][k]), bits(expected.normals[v][k])) << v;
      EXPECT_EQ(bits(without_area.tangents[v][k]), bits(expected.tangents[v][k])) << v;
    }
  spoilt.add_vertex(six.x(), six.y(), six.z() + 5.0f);
  spoilt.add_triangle(6, 12, spoilt.vertex_count() - 1);  // upright: C.z = 0
  spoilt.add_vertex(2.0f, 2.0f, 0.1f);
  spoilt.add_vertex(2.0000002f, 2.0f, 0.1f);
  spoilt.add_triangle(12, spoilt.vertex_count() - 2, spoilt.vertex_count() - 1);  // a sliver
  const vertex_frames frames = compute_vertex_normals_and_tangents(spoilt.record());
  for (std::uint32_t v = 0; v < sound.vertex_count(); ++v) {
    SCOPED_TRACE(v);
    EXPECT_TRUE(finite(frames.normals[v]));
    EXPECT_TRUE(finite(frames.tangents[v]));
    EXPECT_NEAR(length(frames.tangents[v]), 1.0f, 1e-6f);
  }
}

}  // namespace

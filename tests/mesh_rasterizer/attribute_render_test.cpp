#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "mesh_rasterizer/cell_rasterization.hpp"
#include "mesh_rasterizer/cell_winner.hpp"
#include "mesh_rasterizer/delaunay_triangulation.hpp"
#include "mesh_rasterizer/mesh_rasterizer.hpp"
#include "tests/support/frame_fixture.hpp"
#include "tests/support/grid_comparison.hpp"
#include "tests/support/host_records.hpp"
#include "tests/support/thread_count_guard.hpp"
#include "tests/support/work_item_order.hpp"

namespace {

using namespace mesh_rasterizer;
using test_support::same_bits;
using floats = std::vector<float>;

constexpr std::int32_t width = 29, height = 23;
constexpr float unwritten = -7.0f;

struct mesh {
  std::vector<sycl::float3> vertices;
  std::vector<sycl::uint3> triangles;
  std::vector<sycl::float3> triples;  // one per triangle
};

// The five grids a render writes.
struct grids {
  floats heights = floats(width * height, unwritten), ids = heights, a = heights, b = heights, c = heights;
};

// The Delaunay triangles of random points over the whole grid and a ring of points around it, each triangle
// with a triple of its own.
mesh tiling_mesh(unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> x(0.0, width), y(0.0, height);
  std::vector<double> coordinates;
  for (int k = 0; k < 120; ++k) coordinates.insert(coordinates.end(), {x(random), y(random)});
  for (int k = -2; k <= 12; ++k) {
    const double along_x = width * k / 10.0, along_y = height * k / 10.0;
    coordinates.insert(coordinates.end(), {along_x, -3.0, along_x, height + 3.0, -3.0, along_y, width + 3.0, along_y});
  }
  const DelaunayTriangulation triangulation(coordinates);
  mesh m;
  std::uniform_real_distribution<float> z(-2.0f, 5.0f);
  for (std::size_t k = 0; k < coordinates.size(); k += 2)
    m.vertices.emplace_back(static_cast<float>(coordinates[k]), static_cast<float>(coordinates[k + 1]), z(random));
  const auto& corner = triangulation.triangle_indices;
  for (std::size_t e = 0; e < corner.size(); e += 3) {
    m.triangles.emplace_back(unsigned(corner[e]), unsigned(corner[e + 1]), unsigned(corner[e + 2]));
    const float t = static_cast<float>(m.triples.size());
    m.triples.emplace_back(t, t + 0.25f, -t);
  }
  return m;
}

// Every triangle walks its counted cells directly: a cell takes all five values from the lowest index among the
// triangles whose walk reaches it inside the enlarged shape.
grids owned_directly(const mesh& m, grids g, bool attributes) {
  std::vector<std::uint32_t> owner(width * height, ~0u);
  std::vector<float> owner_h(width * height);
  for (std::uint32_t t = 0; t < m.triangles.size(); ++t) {
    const triangle_corners k = corners_of(m.vertices.data(), m.triangles.data(), t);
    const cell_walk walk = walk_of(k);
    const drawn_triangle drawn(k, width, height);
    for (std::uint32_t item = 0; item < candidate_cells(k, ~0u); ++item) {
      const std::int64_t x = walk.x0 + item % walk.width, y = walk.y0 + item / walk.width;
      if (x < 0 || y < 0 || x >= width || y >= height) continue;
      const float h = drawn.shape.height_at(sycl::float2(float(x) + 0.5f, float(y) + 0.5f));
      const std::size_t c = std::size_t(y) * width + std::size_t(x);
      if (h > outside && t < owner[c]) owner[c] = t, owner_h[c] = h;
    }
  }
  for (std::size_t c = 0; c < owner.size(); ++c) {
    if (owner[c] == ~0u) continue;
    g.heights[c] = owner_h[c];
    g.ids[c] = triangle_id(owner[c]);
    if (!attributes) continue;
    g.a[c] = m.triples[owner[c]].x(), g.b[c] = m.triples[owner[c]].y(), g.c[c] = m.triples[owner[c]].z();
  }
  return g;
}

class AttributeRenderTest : public test_support::frame_fixture {
 protected:
  // With attributes the attribute render, else render<false, true, true, false>.
  grids rendered(mesh m, grids g, bool attributes) {
    Parameters params{};
    params.width = width, params.height = height;
    MeshRasterizer::vertex_array vertices(m.vertices.size(), queue, m.vertices.data(), false, true);
    MeshRasterizer::triangle_array triangles(m.triangles.size(), queue, m.triangles.data(), false, true);
    MeshRasterizer rasterizer(queue, g.heights.data(), g.ids.data(), params, vertices, triangles, false,
                              test_support::host_b::run_record());
    if (attributes)
      rasterizer.render(g.a.data(), g.b.data(), g.c.data(), m.triples.data());
    else
      rasterizer.render<false, true, true, false>(16384.0f);
    return g;
  }

  static void expect_same(const grids& got, const grids& expected) {
    EXPECT_TRUE(same_bits(got.heights, expected.heights, width));
    EXPECT_TRUE(same_bits(got.ids, expected.ids, width));
    EXPECT_TRUE(same_bits(got.a, expected.a, width));
    EXPECT_TRUE(same_bits(got.b, expected.b, width));
    EXPECT_TRUE(same_bits(got.c, expected.c, width));
  }

  sycl::queue queue = test_support::library_queue();
};

TEST(AttributeWalkTest, TheWorkedTriangleCountsTwentyCellsAndWalksFourColumnsOverRowsFourToEight) {
  const triangle_corners k{{2.3f, 4.1f, 0.0f}, {5.7f, 4.2f, 0.0f}, {3.0f, 6.9f, 0.0f}};
  EXPECT_EQ(candidate_cells(k, ~0u), 20u);
  const cell_walk walk = walk_of(k);
  EXPECT_EQ(walk.x0, 2);
  EXPECT_EQ(walk.y0, 4);
  EXPECT_EQ(walk.width, 4u);
  EXPECT_EQ(walk.y0 + 19 / walk.width, 8);
}

// Tiled by the triangulation, every cell is written, each with all five values from its owner, and the same bits
// at one and several threads in any work-item order; the plain render gives the same heights and ids.
TEST_F(AttributeRenderTest, ATilingWritesEveryCellFromItsOwnerAtAnyThreadCount) {
  const mesh m = tiling_mesh(5);
  for (const bool attributes : {true, false}) {
    SCOPED_TRACE(attributes);
    const grids expected = owned_directly(m, grids{}, attributes);
    for (const float h : expected.heights) ASSERT_NE(h, unwritten) << "the tiling leaves a cell uncovered";
    for (const int threads : {1, 3, 8}) {
      const test_support::thread_count_guard guard(threads);
      test_support::under_every_work_item_order([&] { expect_same(rendered(m, grids{}, attributes), expected); });
    }
  }
}

// A triangle inside one cell, short of its centre, covers no cell centre; one with no area, or with an area
// that is rounding only, has no inside.
TEST_F(AttributeRenderTest, ATriangleInsideOneCellOrOnALineWritesNothing) {
  const struct {
    const char* what;
    sycl::float3 p0, p1, p2;
  } cases[] = {
      {"inside one cell", {3.05f, 4.05f, 1.0f}, {3.4f, 4.1f, 1.0f}, {3.1f, 4.4f, 1.0f}},
      {"collinear", {1.0f, 1.0f, 1.0f}, {10.5f, 10.5f, 2.0f}, {20.0f, 20.0f, 3.0f}},
      {"collinear but for rounding, which gives it a negative area and weights in the thousands",
       {8.39152908f, 15.8957653f, 1.0f},
       {35.5766487f, 29.4883251f, 2.0f},
       {22.7691727f, 23.0845871f, 3.0f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const mesh m{{c.p0, c.p1, c.p2}, {{0u, 1u, 2u}}, {{1.0f, 2.0f, 3.0f}}};
    expect_same(rendered(m, grids{}, true), grids{});
  }
}

}  // namespace

// The per-triangle renders against every cell and every triangle: culling, boxes at and past the grid's edges,
// order independence, and the same grids from one work-group per triangle at any group size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "mesh_rasterizer/mesh_rasterizer.hpp"
#include "mesh_rasterizer/triangle_rasterization.hpp"
#include "random_triangles.hpp"
#include "tests/support/frame_fixture.hpp"
#include "tests/support/grid_comparison.hpp"
#include "tests/support/host_records.hpp"
#include "tests/support/simulated_devices.hpp"

namespace {

using namespace mesh_rasterizer;
using test_support::same_bits;
using floats = std::vector<float>;
using indices = std::vector<std::uint32_t>;

// The default grid for these tests: random_mesh scatters triangles around it, and starting_grids
// sizes its arrays from it.
constexpr std::int32_t width = 53, height = 41;

using mesh = mesh_test::triangle_mesh;

// A row-major pair of grids: cell (x, y) sits at y * columns + x in both heights and index.
struct grids {
  floats heights;
  indices index;
  std::int32_t columns = width, rows = height;
};

// Triangles of both windings (about half face up) and every size up to 30 cells from their centres.
mesh random_mesh(std::size_t count, unsigned seed) {
  // A margin of 6 lets centres fall outside the grid, so triangle boxes cross its edges on every
  // side.
  return mesh_test::random_triangles(count, seed, width, height, 6.0f, 30.0f);
}

grids starting_grids(std::int32_t columns = width, std::int32_t rows = height) {
  const std::size_t cells = std::size_t(columns) * rows;
  grids g{floats(cells), indices(cells, no_triangle), columns, rows};
  // Heights cycle from -0.5 to 2.0 in steps of 0.25 (cell 12 gets 0.25 * 1 - 0.5 = -0.25), so a
  // triangle only raises cells where it is higher than this start. All indices start as
  // no_triangle.
  for (std::size_t i = 0; i < g.heights.size(); ++i) g.heights[i] = 0.25f * static_cast<float>(i % 11) - 0.5f;
  return g;
}

// Every cell of the grid against every triangle: front faces only, cells of the integer box whose centres lie
// inside the enlarged triangle; the highest height, the lowest index.
grids brute_force(const mesh& m, grids g) {
  // t is the triangle's position in m.triangles, the number the index grid records.
  for (std::uint32_t t = 0; t < m.triangles.size(); ++t) {
    const sycl::uint3 i = m.triangles[t];
    const sycl::float3 a = m.vertices[i.x()], b = m.vertices[i.y()], c = m.vertices[i.z()];
    // A positive cross product marks a back face. For corners (2,2), (2,12), (12,2) it is 0 * 0 -
    // 10 * 10 = -100 and the triangle draws, while swapping the last two corners gives +100 and
    // the triangle is skipped. A zero product is not skipped at this step.
    if ((b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x()) > 0.0f) continue;
    for (std::int32_t y = 0; y < g.rows; ++y)
      for (std::int32_t x = 0; x < g.columns; ++x) {
        const float fx = static_cast<float>(x), fy = static_cast<float>(y);
        // The box runs from the floor of the smallest coordinate to the ceiling of the largest,
        // both inclusive, so corners at 3 and 7 give cells 3 to 7. Cells outside the grid are
        // never visited, because the loops stop at its edge.
        if (fx < std::floor(std::min({a.x(), b.x(), c.x()})) || fx > std::ceil(std::max({a.x(), b.x(), c.x()})) ||
            fy < std::floor(std::min({a.y(), b.y(), c.y()})) || fy > std::ceil(std::max({a.y(), b.y(), c.y()})))
          continue;
        const float h =
            barycentric_interpolation(sycl::float2(a.x(), a.y()), a.z(), sycl::float2(b.x(), b.y()), b.z(),
                                      sycl::float2(c.x(), c.y()), c.z(), sycl::float2(fx + 0.5f, fy + 0.5f));
        // Written as a negation so that a NaN height is also skipped.
        if (!(h > outside)) continue;
        const std::size_t cell = std::size_t(y) * g.columns + x;
        // Height and index are kept separately: the cell takes the highest height and the lowest
        // covering triangle number, which need not come from the same triangle.
        g.heights[cell] = std::max(g.heights[cell], h);
        g.index[cell] = std::min(g.index[cell], t);
      }
  }
  return g;
}

class Render3Test : public test_support::frame_fixture {
 protected:
  // Both instances over g, render3_cpu on the CPU device and render3 on another.
  static grids rendered(sycl::queue& on, mesh m, grids g) {
    Parameters params{};
    params.width = g.columns, params.height = g.rows;
    {
      MeshRasterizer::vertex_array vertices(m.vertices.size(), on, m.vertices.data(), false, true);
      MeshRasterizer::triangle_array triangles(m.triangles.size(), on, m.triangles.data(), false, true);
      MeshRasterizer rasterizer(on, g.heights.data(), nullptr, params, vertices, triangles, true,
                                test_support::host_b::run_record());
      std::uint32_t* const index = rasterizer.triangle_index->data;
      // Seeds the rasterizer's index array with g's starting indices; the heights reach the
      // rasterizer by pointer through the constructor.
      on.memcpy(index, g.index.data(), g.index.size() * sizeof(std::uint32_t));
      // A CPU device takes render3_cpu and any other device takes render3, each called twice with
      // the same two sets of template flags in the same order.
      if (on.get_device().is_cpu()) {
        rasterizer.render3_cpu<true, false, true, false>();
        rasterizer.render3_cpu<false, false, false, true>();
      } else {
        rasterizer.render3<true, false, true, false>();
        rasterizer.render3<false, false, false, true>();
      }
      // The wait makes the copy finish before g.index is returned.
      on.memcpy(g.index.data(), index, g.index.size() * sizeof(std::uint32_t)).wait();
    }
    return g;
  }
  // Renders on the fixture's queue; the static form lets the group-size test pass its own queue.
  grids rendered(const mesh& m, const grids& g) { return rendered(queue, m, g); }

  sycl::queue queue = test_support::library_queue();
};

void expect_same(const grids& got, const grids& expected) {
  // Heights go through same_bits with the row length; indices must be exactly equal.
  EXPECT_TRUE(same_bits(got.heights, expected.heights, got.columns));
  EXPECT_EQ(got.index, expected.index);
}

TEST_F(Render3Test, EqualsEveryCellAgainstEveryTriangle) {
  for (const unsigned seed : {1u, 2u}) {
    SCOPED_TRACE(seed);
    const mesh m = random_mesh(90, seed);
    const grids start = starting_grids();
    const grids got = rendered(m, start);
    expect_same(got, brute_force(m, start));
    // Rules out a pass in which both the render and brute_force left the starting heights
    // untouched.
    EXPECT_FALSE(same_bits(got.heights, start.heights, width)) << "nothing was drawn";
  }
}

TEST_F(Render3Test, OnlyFrontFacesInsideTheGridDraw) {
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  // either marks a case whose drawing is not predicted, only matched against brute_force.
  enum drawing { nothing, something, either };
  const struct {
    const char* what;
    std::vector<sycl::float3> corners;
    drawing draws;
  } cases[] = {
      {"s < 0", {{2, 2, 9}, {2, 12, 9}, {12, 2, 9}}, something},
      {"s > 0, the same triangle turned over", {{2, 2, 9}, {12, 2, 9}, {2, 12, 9}}, nothing},
      {"s = 0, on one line", {{2.2f, 2.2f, 9}, {6.2f, 6.2f, 9}, {12.2f, 12.2f, 9}}, nothing},
      {"partly outside", {{-5, -5, 9}, {-5, 15, 9}, {15, -5, 9}}, something},
      {"wholly outside", {{-20, -20, 9}, {-20, -10, 9}, {-10, -20, 9}}, nothing},
      {"past the far corner", {{60, 50, 9}, {60, 70, 9}, {80, 50, 9}}, nothing},
      {"a corner not a number", {{2, 2, 9}, {2, 12, 9}, {12, nan, 9}}, nothing},
      {"an infinite corner", {{2, 2, 9}, {2, 12, 9}, {INFINITY, 2, 9}}, nothing},
      {"a height not a number", {{2, 2, 9}, {2, 12, nan}, {12, 2, 9}}, nothing},
      {"past the 32-bit range", {{-3e9f, -3e9f, 9}, {-3e9f, 3e9f, 9}, {3e9f, -3e9f, 9}}, either},
  };
  const grids start = starting_grids();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const mesh m{c.corners, {{0, 1, 2}}};
    const grids got = rendered(m, start);
    expect_same(got, brute_force(m, start));
    // The mesh holds one triangle, numbered 0, so any cell holding 0 was drawn.
    const bool drew = std::count(got.index.begin(), got.index.end(), 0u) > 0;
    // For "past the far corner" the box starts at column 60 and row 50, beyond the 53 x 41 grid,
    // so no cell is visited.
    if (c.draws != either) EXPECT_EQ(drew, c.draws == something);
  }
}

// A triangle on integer corners: its box takes in the far row and column, whose centres lie outside it.
TEST_F(Render3Test, IntegerCornersDrawOnlyTheCentresInside) {
  const mesh m{{{3, 3, 1}, {3, 7, 1}, {7, 3, 1}}, {{0, 1, 2}}};
  const grids start = starting_grids();
  const grids got = rendered(m, start);
  expect_same(got, brute_force(m, start));
  // Cell (3, 3) has its centre at (3.5, 3.5), inside the triangle.
  EXPECT_EQ(got.index[3 * width + 3], 0u);
  // Centre (3.5, 6.5) sums to 10, on the long edge x + y = 10, and is drawn. Centre (3.5, 7.5) of
  // the next row sums to 11 and is not.
  EXPECT_EQ(got.index[6 * width + 3], 0u) << "on the long edge";
  EXPECT_EQ(got.index[7 * width + 3], no_triangle);
  EXPECT_EQ(got.index[3 * width + 7], no_triangle);
}

// On a CPU device the rows of large triangles are shared among work-items, and past a few hundred of them the
// rest are drawn whole: neither changes a cell.
TEST_F(Render3Test, LargeTrianglesGiveTheSameGridsHoweverTheirRowsAreShared) {
  constexpr std::int32_t columns = 90, rows = 80;
  for (const std::size_t large : {3, 300}) {
    SCOPED_TRACE(large);
    mesh m = mesh_test::random_triangles(200, 11, columns, rows, 6.0f, 30.0f);
    std::mt19937 random(5);
    std::uniform_real_distribution<float> height_of(-1.0f, 3.0f);
    // Each large triangle covers the whole 90 x 80 grid with a spill of 0 to 6 cells. It is wound
    // so that its cross product, -(80 + 2 spill)(90 + 2 spill), is negative and it draws.
    for (std::size_t k = 0; k < large; ++k) {
      const auto first = static_cast<std::uint32_t>(m.vertices.size());
      const float spill = static_cast<float>(k % 7);
      m.vertices.insert(m.vertices.end(), {{-spill, -spill, height_of(random)},
                                           {-spill, rows + spill, height_of(random)},
                                           {columns + spill, -spill, height_of(random)}});
      m.triangles.push_back({first, first + 1, first + 2});
      // Moves the new triangle to slot (k * 37) modulo the count, mixing large and small triangle
      // numbers. random_triangles gives 200 + 66 = 266 triangles, so the first large one lands at
      // slot 0 and the second at slot 37 of 268.
      std::swap(m.triangles[m.triangles.size() - 1], m.triangles[(k * 37) % m.triangles.size()]);
    }
    const grids start = starting_grids(columns, rows);
    expect_same(rendered(m, start), brute_force(m, start));
  }
}

TEST_F(Render3Test, AShuffledTriangleOrderGivesTheSameGrids) {
  const mesh m = random_mesh(120, 7);
  const grids start = starting_grids();
  const grids got = rendered(m, start);
  mesh shuffled = m;
  std::vector<std::uint32_t> order(m.triangles.size());
  for (std::uint32_t t = 0; t < order.size(); ++t) order[t] = t;
  // A fixed seed keeps the shuffle the same from run to run.
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  for (std::size_t k = 0; k < order.size(); ++k) shuffled.triangles[k] = m.triangles[order[k]];
  const grids reordered = rendered(shuffled, start);
  // The highest height does not depend on triangle order, so the heights must match through
  // same_bits.
  EXPECT_TRUE(same_bits(reordered.heights, got.heights, width));
  // The lowest covering index of the new order, which names a triangle covering the cell in the old one.
  for (std::size_t c = 0; c < got.index.size(); ++c)
    ASSERT_EQ(reordered.index[c] == no_triangle, got.index[c] == no_triangle) << "cell " << c;
  // Triangle numbers change with the shuffle, so the exact index is checked against brute_force of
  // the shuffled order rather than against the first render.
  EXPECT_EQ(reordered.index, brute_force(shuffled, start).index);
}

TEST_F(Render3Test, OneGroupPerTriangleGivesTheSameGridsAtAnyGroupSize) {
  const mesh m = random_mesh(60, 3);
  const grids start = starting_grids();
  // The reference here comes from the fixture's queue, not from brute_force.
  const grids expected = rendered(m, start);
  // Each list becomes the sub-group sizes of a simulated device; an empty list is traced as 0.
  for (const std::vector<std::size_t>& sizes : {std::vector<std::size_t>{1}, {7}, {8, 16, 32}, {}}) {
    SCOPED_TRACE(sizes.empty() ? 0 : sizes.back());
    test_support::device_config config = test_support::usable_device("Sim GPU");
    config.sub_group_sizes = sizes;
    const test_support::simulated_device gpu(config);
    sycl::queue gpu_queue = test_support::library_queue(gpu.device());
    expect_same(rendered(gpu_queue, m, start), expected);
  }
}

}  // namespace

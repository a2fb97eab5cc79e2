#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "mesh_rasterizer/cell_rasterization.hpp"
#include "mesh_rasterizer/cell_winner.hpp"
#include "mesh_rasterizer/mesh_rasterizer.hpp"
#include "random_triangles.hpp"
#include "tests/support/frame_fixture.hpp"
#include "tests/support/grid_comparison.hpp"
#include "tests/support/host_records.hpp"
#include "tests/support/simulated_devices.hpp"
#include "tests/support/thread_count_guard.hpp"
#include "tests/support/work_item_order.hpp"

namespace {

using namespace mesh_rasterizer;
using test_support::same_bits;
using floats = std::vector<float>;

constexpr std::int32_t width = 61, height = 47;
constexpr float max_side = 16384.0f;

using mesh = mesh_test::triangle_mesh;

struct grids {
  floats heights, ids;
};

// Triangles of every size up to 40 cells from their centres, some reaching past the grid's edges.
mesh random_mesh(std::size_t count, unsigned seed) {
  return mesh_test::random_triangles(count, seed, width, height, 8.0f, 40.0f);
}

grids starting_grids(unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> floor(-0.5f, 1.5f);
  grids g{floats(width * height), floats(width * height)};
  for (float& h : g.heights) h = floor(random);
  for (float& id : g.ids) id = -7.0f;
  return g;
}

// Whether the walk of a triangle's count of cells passes cell (x, y).
bool walk_passes(const triangle_corners& k, std::uint32_t count, std::int64_t x, std::int64_t y) {
  const cell_walk walk = walk_of(k);
  const std::int64_t column = x - walk.x0, row = y - walk.y0;
  return column >= 0 && column < walk.width && row >= 0 && row * walk.width + column < count;
}

// Every cell centre against every drawn triangle whose walk passes the cell: the highest height above the floor,
// the lowest index among equal heights, and that triangle's id.
grids brute_force(const mesh& m, grids g) {
  const std::uint32_t limit = cell_limit(max_side);
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x) {
      const std::size_t c = std::size_t(y) * width + x;
      for (std::uint32_t t = 0; t < m.triangles.size(); ++t) {
        const triangle_corners k = corners_of(m.vertices.data(), m.triangles.data(), t);
        if (!walk_passes(k, candidate_cells(k, limit), x, y)) continue;
        const float h = barycentric_interpolation(
            sycl::float2(k.p0.x(), k.p0.y()), k.p0.z(), sycl::float2(k.p1.x(), k.p1.y()), k.p1.z(),
            sycl::float2(k.p2.x(), k.p2.y()), k.p2.z(), sycl::float2(x + 0.5f, y + 0.5f));
        if (h > outside && h > g.heights[c]) g.heights[c] = h, g.ids[c] = triangle_id(t);
      }
    }
  return g;
}

class RenderTest : public test_support::frame_fixture {
 protected:
  grids rendered(sycl::queue& on, mesh m, grids g, bool with_ids = true) {
    Parameters params{};
    params.width = width, params.height = height;
    {
      MeshRasterizer::vertex_array vertices(m.vertices.size(), on, m.vertices.data(), false, true);
      MeshRasterizer::triangle_array triangles(m.triangles.size(), on, m.triangles.data(), false, true);
      MeshRasterizer rasterizer(on, g.heights.data(), with_ids ? g.ids.data() : nullptr, params, vertices, triangles,
                                false, test_support::host_b::run_record());
      if (with_ids)
        rasterizer.render<true, true, true, false>(max_side);
      else
        rasterizer.render<true, false, true, false>(max_side);
    }
    return g;
  }
  grids rendered(mesh m, grids g, bool with_ids = true) {
    return rendered(queue, std::move(m), std::move(g), with_ids);
  }

  sycl::queue queue = test_support::library_queue();
};

TEST_F(RenderTest, EqualsEveryCellAgainstEveryTriangle) {
  for (const unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    const mesh m = random_mesh(120, seed);
    const grids start = starting_grids(seed);
    const grids expected = brute_force(m, start);
    const grids got = rendered(m, start);
    EXPECT_TRUE(same_bits(got.heights, expected.heights, width));
    EXPECT_TRUE(same_bits(got.ids, expected.ids, width));
    EXPECT_FALSE(same_bits(got.heights, start.heights, width)) << "nothing was drawn";
    const grids heights_only = rendered(m, start, false);
    EXPECT_TRUE(same_bits(heights_only.heights, expected.heights, width));
    EXPECT_TRUE(same_bits(heights_only.ids, start.ids, width));
  }
}

TEST_F(RenderTest, TheSameBitsAtAnyThreadCountAndWorkItemOrder) {
  const mesh m = random_mesh(300, 9);
  const grids start = starting_grids(9);
  const grids expected = brute_force(m, start);
  for (const int threads : {1, 3, 8}) {
    const test_support::thread_count_guard guard(threads);
    test_support::under_every_work_item_order([&] {
      const grids got = rendered(m, start);
      EXPECT_TRUE(same_bits(got.heights, expected.heights, width)) << threads << " threads";
      EXPECT_TRUE(same_bits(got.ids, expected.ids, width)) << threads << " threads";
    });
  }
}

// Every item searching for itself, as on a device other than the CPU, gives the same grids.
TEST_F(RenderTest, ADeviceWithMemoryOfItsOwnGivesTheSameGrids) {
  const test_support::simulated_device gpu(test_support::usable_device("Sim GPU"));
  sycl::queue gpu_queue = test_support::library_queue(gpu.device());
  const mesh m = random_mesh(80, 4);
  const grids start = starting_grids(4);
  const grids expected = brute_force(m, start);
  const grids got = rendered(gpu_queue, m, start);
  EXPECT_TRUE(same_bits(got.heights, expected.heights, width));
  EXPECT_TRUE(same_bits(got.ids, expected.ids, width));
  EXPECT_EQ(gpu.counters().bytes_in_use, 0u);
}

// Equal heights: the lower index wins the id; a triangle too large to draw between others draws nothing and the
// next one still draws.
TEST_F(RenderTest, EqualHeightsGoToTheLowerIndexAndUncountedTrianglesDrawNothing) {
  mesh m;
  m.vertices = {{2, 2, 5}, {20, 2, 5}, {2, 20, 5}, {-20000, -20000, 9}, {20000, -20000, 9}, {0, 20000, 9}};
  m.triangles = {{0, 1, 2}, {3, 4, 5}, {2, 1, 0}};
  grids start{floats(width * height, 0.0f), floats(width * height, -1.0f)};
  const grids got = rendered(m, start);
  const std::size_t inside = 5 * width + 5;
  EXPECT_EQ(got.heights[inside], 5.0f);
  EXPECT_EQ(got.ids[inside], triangle_id(0));
  EXPECT_EQ(got.heights[40 * width + 50], 0.0f) << "the huge triangle is not drawn";
  m.triangles = {{3, 4, 5}, {2, 1, 0}};
  EXPECT_EQ(rendered(m, start).ids[inside], triangle_id(1));
}

// Wedges through the middle of a unit square, 1 down to 1e-6 of it wide, placed into the grid with zooms up to
// a million: though they reach up to millions of cells past the grid, which only the cells inside cost, the cells
// drawn are those of the direct check of every grid cell.
TEST_F(RenderTest, ZoomedTrianglesDrawTheCellsOfTheDirectCheck) {
  mesh square;
  square.vertices = {{0, 0, 0}, {1, 1, 1}};
  std::mt19937 random(17);
  std::uniform_real_distribution<float> z(0.55f, 1.0f);  // above the middle: above the floor at any zoom
  for (int k = 0; k < 14; ++k) {
    const float half = 0.5f * std::pow(10.0f, -static_cast<float>(k % 7)), tip = k < 7 ? 0.05f : 0.45f;
    const auto base = static_cast<unsigned>(square.vertices.size());
    square.vertices.insert(square.vertices.end(),
                           {{0.5f - half, tip, z(random)}, {0.5f + half, tip, z(random)}, {0.5f, 1 - tip, z(random)}});
    square.triangles.emplace_back(base, base + 1, base + 2);
  }
  const grids start = starting_grids(6);
  for (const float zoom : {1.0f, 10.0f, 100.0f, 3398.0f, 1e4f, 3e4f, 1e5f, 1e6f}) {
    SCOPED_TRACE(zoom);
    Parameters params{};
    params.width = width, params.height = height, params.height_ratio = 0.5f, params.zoom = zoom;
    mesh placed = square;
    {
      MeshRasterizer::vertex_array vertices(placed.vertices.size(), queue, placed.vertices.data(), true, true);
      MeshRasterizer::process_vertices(vertices, queue, params);
    }
    const grids expected = brute_force(placed, start);
    EXPECT_FALSE(same_bits(expected.heights, start.heights, width)) << "nothing to draw";
    const grids got = rendered(placed, start);
    EXPECT_TRUE(same_bits(got.heights, expected.heights, width));
    EXPECT_TRUE(same_bits(got.ids, expected.ids, width));
  }
}

TEST_F(RenderTest, NoTrianglesOrTrianglesBelowTheFloorChangeNothing) {
  const grids start = starting_grids(5);
  const grids untouched = rendered(mesh{}, start);
  EXPECT_TRUE(same_bits(untouched.heights, start.heights, width));
  EXPECT_TRUE(same_bits(untouched.ids, start.ids, width));
  mesh below = random_mesh(50, 5);
  for (sycl::float3& v : below.vertices) v.z() = -2.0f;
  const grids got = rendered(below, start);
  EXPECT_TRUE(same_bits(got.heights, start.heights, width));
  EXPECT_TRUE(same_bits(got.ids, start.ids, width));
}

}  // namespace

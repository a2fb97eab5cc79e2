// The top surface over lattices filled by hand: bisectors and gaps, ties, ids, empty neighbourhoods, the row rule
// of the neighbours, and blocks of any size giving the same bits.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "hand_lattice.hpp"
#include "tests/support/grid_comparison.hpp"

namespace cellular3d {
namespace {

constexpr float uz = 2.0f;  // height units per level

// Cells A = (0, 0, 1) and B = (1, 0, 1) filled with weight w, points at their centres; every cell has a value of
// its own, so that an id tells which cell gave it. 32 pixels across x = 0 ... 2 (16 per cell), rows at y = 0.5.
struct two_cells {
  explicit two_cells(float weight) : lattice(8, 6, 7) {
    for (std::size_t k = 0; k < lattice.values.size(); ++k) lattice.values[k] = 0.001f * static_cast<float>(k + 1);
    lattice.weights[lattice.index(0, 0, 1)] = weight;
    lattice.weights[lattice.index(1, 0, 1)] = weight;
  }
  float value(std::int32_t x, std::int32_t y, std::int32_t z) const { return lattice.values[lattice.index(x, y, z)]; }
  surface_result surface() { return top_surface_on_host(lattice, 32, 3, 1.0f / 16.0f, 0.25f, uz); }

  hand_lattice lattice;
};

// At gap 0 the cells meet on their bisector x = 1, where the lower column keeps the pixel; a weight w pulls each
// face 1 - w inside, top and bottom too, and leaves a seam 2 (1 - w) wide with nothing below.
TEST(CellularTopSurface, NeighbouringCellsMeetOnTheirBisectorOrLeaveASeam) {
  for (const float weight : {1.0f, 0.75f, 0.5f}) {
    SCOPED_TRACE(weight);
    two_cells cells(weight);
    const surface_result r = cells.surface();
    const float gap = 1.0f - weight;
    for (std::int32_t j = 0; j < 32; ++j) {
      const float x = static_cast<float>(j) / 16.0f;
      const bool in_a = x >= gap && x <= 1.0f - gap, in_b = x >= 1.0f + gap && x <= 2.0f - gap;
      const std::size_t pixel = 2 * 32 + j;  // row 2, y = 0.5
      EXPECT_EQ(r.heights[pixel], in_a || in_b ? (2.0f - gap) * uz : 0.0f) << j;
      EXPECT_EQ(r.ids[pixel], in_a ? cells.value(0, 0, 1) : in_b ? cells.value(1, 0, 1) : 0.0f) << j;
    }
  }
}

// On y = 1, between row 0 and row 1, the lower row keeps the pixel when the tops are equal.
TEST(CellularTopSurface, EqualTopsGoToTheLowerRowThenColumn) {
  hand_lattice lattice(8, 6, 7);
  for (std::size_t k = 0; k < lattice.values.size(); ++k) lattice.values[k] = 0.001f * static_cast<float>(k + 1);
  for (const std::int32_t y : {0, 1})
    for (const std::int32_t x : {0, 1}) lattice.weights[lattice.index(x, y, 1)] = 1.0f;
  // Pixel rows at y = 0, 0.5, 1, 1.5; columns at x = 0, 0.5, 1, 1.5.
  const surface_result r = top_surface_on_host(lattice, 4, 4, 0.5f, 0.5f, uz);
  const auto value = [&](std::int32_t x, std::int32_t y) { return lattice.values[lattice.index(x, y, 1)]; };
  const float expected[4][4] = {{value(0, 0), value(0, 0), value(0, 0), value(1, 0)},
                                {value(0, 0), value(0, 0), value(0, 0), value(1, 0)},
                                {value(0, 0), value(0, 0), value(0, 0), value(1, 0)},
                                {value(0, 1), value(0, 1), value(0, 1), value(1, 1)}};
  for (std::int32_t i = 0; i < 4; ++i)
    for (std::int32_t j = 0; j < 4; ++j) {
      EXPECT_EQ(r.ids[i * 4 + j], expected[i][j]) << i << ", " << j;
      EXPECT_EQ(r.heights[i * 4 + j], 2.0f * uz) << i << ", " << j;
    }
}

// Without a filled cell every pixel gets 0 and 0, whatever the grids held.
TEST(CellularTopSurface, EmptyNeighbourhoodGivesZeros) {
  hand_lattice lattice(8, 6, 7);
  for (float& v : lattice.values) v = 0.5f;
  const surface_result r = top_surface_on_host(lattice, 24, 16, 0.125f, 0.0625f, uz);
  EXPECT_EQ(lattice.column_top_max, std::vector<std::int32_t>(8 * 6, empty_column));
  EXPECT_EQ(r.heights, std::vector<float>(24 * 16, 0.0f));
  EXPECT_EQ(r.ids, std::vector<float>(24 * 16, 0.0f));
}

// Only A = (0, 0, 1) is filled; every other point lies far above, so that only the neighbour placed beside A can
// cut it off over the pixel. A neighbour in row py - 2 of a candidate in row py - 1 takes no part; one in column
// px - 2 of a candidate in column px - 1 does.
TEST(CellularTopSurface, NeighboursTwoRowsAwayTakeNoPartButTwoColumnsAwayDo) {
  const struct {
    const char* what;
    std::int32_t nx, ny;  // the neighbour that would cut A off
    sycl::float3 at;      // where its point lies: beyond A, so its bisector passes between A and the pixel
    std::int32_t i, j;    // the pixel, at 0.5 lattice units per pixel
    bool covered;
  } cases[] = {
      {"row py - 2", 0, -1, sycl::float3(0.5f, 1.9f, 1.5f), 3, 1, true},
      {"column px - 2", -1, 0, sycl::float3(1.9f, 0.5f, 1.5f), 1, 3, false},
      {"row py - 2, at the pixel's own row", 0, -1, sycl::float3(0.5f, 1.9f, 1.5f), 1, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    hand_lattice lattice(8, 6, 7);
    for (std::int32_t z = -2; z < 5; ++z)
      for (std::int32_t y = -2; y < 4; ++y)
        for (std::int32_t x = -2; x < 6; ++x) lattice.point(x, y, z) = sycl::float3(x + 0.5f, y + 0.5f, 100.0f);
    lattice.point(0, 0, 1) = sycl::float3(0.5f, 0.5f, 1.5f);
    lattice.fill(0, 0, 1, 1.0f, 0.75f);
    lattice.point(c.nx, c.ny, 1) = c.at;
    const surface_result r = top_surface_on_host(lattice, 6, 6, 0.5f, 0.5f, uz);
    const std::size_t pixel = c.i * 6 + c.j;
    EXPECT_EQ(r.heights[pixel] > 0.0f, c.covered) << r.heights[pixel];
    EXPECT_EQ(r.ids[pixel], c.covered ? 0.75f : 0.0f);
  }
}

// Blocks cut short or long give the same bits: each pixel's result is its own.
TEST(CellularTopSurface, BlockSizesDoNotChangeAnyBit) {
  hand_lattice lattice(12, 10, 9);
  std::uint32_t state = 12345;
  const auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) * 0x1p-24f;
  };
  for (std::size_t k = 0; k < lattice.cells(); ++k) {
    const sycl::float3 p = lattice.points[k];
    lattice.points[k] = sycl::float3(p.x() + next() - 0.5f, p.y() + next() - 0.5f, p.z() + next() - 0.5f);
    lattice.weights[k] = next() < 0.4f && p.z() < 4.0f ? 0.9f : 0.0f;
    lattice.values[k] = next();
  }
  const surface_result whole = top_surface_on_host(lattice, 70, 50, 0.1f, 0.11f, 1.5f);
  const surface_result cut = top_surface_on_host(lattice, 70, 50, 0.1f, 0.11f, 1.5f, 1, 3);
  EXPECT_TRUE(test_support::same_bits(cut.heights, whole.heights, 70));
  EXPECT_TRUE(test_support::same_bits(cut.ids, whole.ids, 70));
  std::size_t covered = 0;
  for (const float h : whole.heights) covered += h > 0.0f;
  EXPECT_GT(covered, whole.heights.size() / 4);
}

}  // namespace
}  // namespace cellular3d

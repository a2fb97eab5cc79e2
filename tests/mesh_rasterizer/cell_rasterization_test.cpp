/*
 * Tests the per-triangle cell arithmetic of the rasterizer: the count of candidate cells under a
 * limit, inclusive running totals and the search from a work item back to its triangle, the
 * block-wise device totals, the origin and width of a cell walk, the cut of a walk to a grid,
 * packed winner keys, and triangle ids. Most tests run on the host against plain loops or fixed
 * numbers; the device totals run both on the host queue and on a simulated device with memory of
 * its own.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "frame/pinned_pools.hpp"
#include "mesh_rasterizer/cell_rasterization.hpp"
#include "mesh_rasterizer/cell_winner.hpp"
#include "tests/support/frame_fixture.hpp"
#include "tests/support/simulated_devices.hpp"

namespace {

using namespace mesh_rasterizer;

triangle_corners triangle(float x0, float y0, float x1, float y1, float x2, float y2) {
  return {sycl::float3(x0, y0, 0), sycl::float3(x1, y1, 0), sycl::float3(x2, y2, 0)};
}

constexpr float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();

TEST(CellCountTest, CountsTheIntegerBoxWithBothEndsUnderTheLimit) {
  // cell_limit(16384) is 16384 squared.
  const std::uint32_t limit = cell_limit(16384.0f);
  EXPECT_EQ(limit, 268435456u);
  // Each axis counts from floor to ceiling inclusive: x from 2.3 to 5.7 covers columns 2 to 6,
  // which is five, and y from 1 to 2 covers two rows, giving 10. A box of exactly the limit, 16384
  // x 16384, gives 0, so a count must stay below it, while 16383 x 16384 gives 268419072. NaN,
  // infinite or out-of-range corners also give 0.
  const struct {
    const char* what;
    triangle_corners corners;
    std::uint32_t count;
  } cases[] = {
      {"x 2.3 to 5.7, y 1 to 2", triangle(2.3f, 1, 5.7f, 2, 3, 1.5f), 5 * 2},
      {"inside one cell", triangle(3.1f, 4.1f, 3.5f, 4.2f, 3.2f, 4.9f), 2 * 2},
      {"negative", triangle(-3.5f, -1, -1, -2.5f, -2, -1), 4 * 3},
      {"16384 x 16384", triangle(0, 0, 16383, 0, 0, 16383), 0},
      {"16383 x 16384", triangle(0, 0, 16382, 0, 0, 16383), 268419072u},
      {"NaN", triangle(nan, 0, 1, 1, 0, 1), 0},
      {"infinite", triangle(0, 0, inf, 1, 0, 1), 0},
      {"past 32 bits", triangle(0, 0, 3e9f, 1, 0, 1), 0},
      {"wide and thin past the limit", triangle(-2e9f, 0, 2e9f, 0, 0, 0.5f), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(candidate_cells(c.corners, limit), c.count) << c.what;
}

// Counts whose total passes 2^31 and 2^32: the totals and the search stay exact in 64 bits.
TEST(RunningTotalsTest, TotalsPast32BitsAreExactAndTheSearchFindsEveryTriangle) {
  // Totals are inclusive, so totals[t] sums counts 0 to t; the 4000000000 entry pushes the sum
  // past 2^32, and the zero counts check that empty triangles are skipped.
  const std::vector<std::uint32_t> counts = {268419072u, 0, 268419072u, 5, 0, 0, 4000000000u, 1, 268419072u};
  std::vector<std::uint64_t> totals(counts.size());
  const std::uint64_t total = running_totals(counts.data(), totals.data(), counts.size());
  std::uint64_t expected = 0;
  for (std::size_t t = 0; t < counts.size(); ++t) EXPECT_EQ(totals[t], expected += counts[t]) << t;
  EXPECT_EQ(total, expected);
  EXPECT_GT(total, std::uint64_t{1} << 32);
  const auto n = static_cast<std::uint32_t>(counts.size());
  std::uint64_t start = 0;
  for (std::uint32_t t = 0; t < n; ++t) {
    if (counts[t] == 0) continue;
    // For every non-empty triangle, its first item, a middle item and its last item (totals[t] -
    // 1) must map back to that triangle.
    for (const std::uint64_t i : {start, start + counts[t] / 2, totals[t] - 1})
      EXPECT_EQ(triangle_of_item(totals.data(), n, i), t) << "item " << i;
    start = totals[t];
  }
  // With a single triangle, item 0 belongs to it.
  EXPECT_EQ(triangle_of_item(totals.data(), 1, 0), 0u);
}

class DeviceRunningTotalsTest : public test_support::frame_fixture {};

// Shared out by blocks, on the host and on a device with memory of its own, the totals are those of the plain sum,
// for a last block full or not, and for none.
TEST_F(DeviceRunningTotalsTest, AgreeWithThePlainSum) {
  const test_support::simulated_device gpu(test_support::usable_device("Sim GPU"));
  sycl::queue queues[] = {test_support::library_queue(), test_support::library_queue(gpu.device())};
  for (sycl::queue& queue : queues)
    for (const std::size_t n : {std::size_t{0}, std::size_t{1}, 3 * totals_block, 3 * totals_block + 17}) {
      SCOPED_TRACE(n);
      std::vector<std::uint32_t> counts(n);
      // Each count is below 1000003 * 4099, about 4.1e9, so it fits in 32 bits while the totals of
      // many counts need 64.
      for (std::size_t t = 0; t < n; ++t) counts[t] = static_cast<std::uint32_t>(t * 2654435761u % 1000003u) * 4099u;
      std::vector<std::uint64_t> expected(n);
      const std::uint64_t expected_total = running_totals(counts.data(), expected.data(), n);
      usm_ptr<std::uint32_t, 1> device_counts(n, queue, counts.data(), false, false);
      usm_ptr<std::uint64_t, 1> device_totals(n, queue);
      EXPECT_EQ(device_running_totals(queue, device_counts->data, device_totals->data, n), expected_total);
      std::vector<std::uint64_t> totals(n);
      // The copy is skipped when n is 0, since there is nothing to read back.
      if (n > 0) queue.memcpy(totals.data(), device_totals->data, n * sizeof(std::uint64_t)).wait();
      EXPECT_EQ(totals, expected);
      release_pinned_pools(queue);  // as the module object does
    }
}

TEST(CellWalkTest, TruncatedCornersMayNarrowTheWalkByAColumn) {
  // walk_of truncates corners toward zero: 5.7 gives column 5, so the walk covers columns 2 to 5
  // while candidate_cells counts up to 6. In the negative case, -3.5 truncates to -3, and the
  // lowest y, -2.5, gives y0 = -2.
  const cell_walk walk = walk_of(triangle(2.3f, 1.5f, 5.7f, 2, 3, 4));
  EXPECT_EQ(walk.x0, 2);
  EXPECT_EQ(walk.y0, 1);
  EXPECT_EQ(walk.width, 4u) << "columns 2 to 5, one fewer than the 5 counted";
  const cell_walk negative = walk_of(triangle(-3.5f, -0.5f, -1, -2.5f, -2, -1));
  EXPECT_EQ(negative.x0, -3);
  EXPECT_EQ(negative.y0, -2);
  EXPECT_EQ(negative.width, 3u);
}

// Every walk of up to 60 cells from corners around and inside a 7 x 5 grid: cut to the grid, it walks exactly the
// cells of the whole walk that lie inside, in the same order.
TEST(CellWalkTest, CutToTheGridItWalksTheCellsInsideInOrder) {
  // Brute force: the uncut walk lists cells row by row at its width, and those inside the 7 x 5
  // grid are kept; the cut walk, replayed with its own origin and width for cut.cells items, must
  // give the same cells in the same order.
  constexpr std::int32_t w = 7, h = 5;
  for (std::int64_t y0 = -4; y0 <= 6; ++y0)
    for (std::int64_t x0 = -9; x0 <= 8; ++x0)
      for (std::uint32_t width = 1; width <= 12; ++width)
        for (std::uint32_t count = 1; count <= 60; ++count) {
          std::vector<std::int64_t> inside;
          for (std::uint32_t k = 0; k < count; ++k) {
            const std::int64_t x = x0 + k % width, y = y0 + k / width;
            if (x >= 0 && x < w && y >= 0 && y < h) inside.push_back(y * w + x);
          }
          const grid_walk cut = walk_in_grid({x0, y0, width}, count, w, h);
          std::vector<std::int64_t> walked;
          for (std::uint32_t k = 0; k < cut.cells; ++k)
            walked.push_back((cut.walk.y0 + k / cut.walk.width) * w + cut.walk.x0 + k % cut.walk.width);
          ASSERT_EQ(walked, inside) << "from " << x0 << ", " << y0 << ", " << width << " wide, " << count << " cells";
        }
}

TEST(CellWinnerTest, KeysOrderByHeightThenByTheLowerIndex) {
  const float heights[] = {-3.4028235e38f, -1.0f, -0.0f, 0.0f, 1e-30f, 2.5f, inf};
  for (std::size_t a = 0; a + 1 < std::size(heights); ++a) {
    // Height decides first: the lower height with index 0 still orders below the next height with
    // a very large index, and -0.0 orders below 0.0.
    EXPECT_LT(winner_key(heights[a], 0), winner_key(heights[a + 1], 4000000000u));
    EXPECT_NE(winner_key(heights[a], 7), no_winner);
  }
  // At equal height the lower index gives the larger key, so the greatest key picks the lowest
  // triangle index.
  EXPECT_GT(winner_key(2.5f, 3), winner_key(2.5f, 4));
  for (const float h : heights) {
    // Both the height bits and the index survive the round trip through a key, including the sign
    // of -0.0 and infinity.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(winner_height(winner_key(h, 9))), std::bit_cast<std::uint32_t>(h));
    EXPECT_EQ(winner_triangle(winner_key(h, 9)), 9u);
  }
}

TEST(CellWinnerTest, TriangleIdsAreTheFirstDrawFromTheIndex) {
  // These are the fixed values the id grids hold for the first four triangle indices.
  EXPECT_FLOAT_EQ(triangle_id(0), 0.78876835f);
  EXPECT_FLOAT_EQ(triangle_id(1), 0.3534014f);
  EXPECT_FLOAT_EQ(triangle_id(2), 0.7068028f);
  EXPECT_FLOAT_EQ(triangle_id(3), 0.0602042f);
}

}  // namespace

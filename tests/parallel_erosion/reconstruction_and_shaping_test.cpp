// The per-cell rules of the pyramid merge and of the shaping step, and the upsampling taps they read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <utility>
#include <vector>

#include "parallel_erosion/reconstruction.hpp"
#include "parallel_erosion/shaping.hpp"
#include "resampling/upsample.hpp"
#include "stencils/neighbourhood.hpp"
#include "tests/support/terrains.hpp"

namespace parallel_erosion {
namespace {

TEST(ReconstructionTest, TheLayerBuriesOrExposesTheDetail) {
  struct merge_case {
    const char* name;
    float s, e, d, r;
    merged_cell expected;  // for an upsampled height of 10
  };
  const merge_case cases[] = {
      {"no layer: plain reconstruction", 0.0f, 0.5f, -0.3f, 0.1f, {9.7f, 0.0f, 0.8f}},
      {"layer thicker than a raised detail", 0.5f, 0.0f, 0.2f, 0.1f, {10.03f, 0.47f, 0.0f}},
      {"layer above 8 r: negative weight", 1.0f, 0.0f, 0.2f, 0.05f, {9.97f, 1.03f, 0.0f}},
      {"detail above the layer, scaled by erosion", 0.1f, 2.0f, 0.3f, 0.1f, {10.02f, 0.0f, 1.7f}},
      {"detail above the layer, no erosion", 0.1f, 0.0f, 0.3f, 0.1f, {10.2f, 0.0f, 0.0f}},
      {"lowered detail under a layer", 0.4f, 0.0f, -0.2f, 0.1f, {10.0f, 0.4f, 0.2f}},
  };
  for (const merge_case& c : cases) {
    SCOPED_TRACE(c.name);
    const merged_cell got = merge_cell(10.0f, c.s, c.e, c.d, c.r);
    EXPECT_NEAR(got.height, c.expected.height, 1e-5f);
    EXPECT_NEAR(got.deposition, c.expected.deposition, 1e-6f);
    EXPECT_NEAR(got.erosion, c.expected.erosion, 1e-6f);
  }
}

TEST(UpsampleTapsTest, NeighboursAndCentresStayInsideTheCoarseGrid) {
  // Column 0 takes coarse column -1 as its neighbour, clamped to 0.
  const resampling::coarse_taps first(0, 0, 4, 4);
  EXPECT_EQ(first.column, 0u);
  EXPECT_EQ(first.neighbour_column, 0u);
  const resampling::coarse_taps inner(5, 6, 4, 4);
  EXPECT_EQ(inner.row, 2u);
  EXPECT_EQ(inner.neighbour_row, 3u);  // odd: after the centre
  EXPECT_EQ(inner.column, 3u);
  EXPECT_EQ(inner.neighbour_column, 2u);  // even: before the centre
  // The last row and column of an odd fine grid (9 x 9 over 4 x 4) fall one past the coarse grid.
  const resampling::coarse_taps last(8, 8, 4, 4);
  EXPECT_EQ(last.row, 3u);
  EXPECT_EQ(last.column, 3u);
  EXPECT_EQ(last.neighbour_row, 3u);
  EXPECT_EQ(last.neighbour_column, 3u);
  // A constant grid upsamples to itself in both roundings.
  const auto constant = [](std::size_t, std::size_t) { return 0.75f; };
  EXPECT_EQ(resampling::upsample_sum<resampling::upsample_rounding::fused>(constant, inner) * 0.0625f, 0.75f);
  EXPECT_EQ(resampling::upsample_sum<resampling::upsample_rounding::separate>(constant, inner) * 0.0625f, 0.75f);
}

// The shaping change of every cell of a grid, unscaled.
std::vector<float> shaping_changes(const std::vector<float>& heights, std::int64_t rows, std::int64_t columns,
                                   const shaping_constants& k) {
  std::vector<float> changes(heights.size());
  for (std::int64_t r = 0; r < rows; ++r) {
    const stencils::clamped_rows z(heights.data(), r, rows, columns);
    stencils::for_each_cell_in_row(r, rows, columns, [&](std::int64_t c, std::int64_t left, std::int64_t right, auto) {
      changes[r * columns + c] = shaping_change(stencils::window_at(z, left, c, right), k);
    });
  }
  return changes;
}

TEST(ShapingTest, ASpikeSpreadsToItsNeighboursAndKeepsTheTotal) {
  std::vector<float> heights(25, 0.0f);
  heights[12] = 1.0f;
  const std::vector<float> change = shaping_changes(heights, 5, 5, {1.0f, 0.5f, 1.0f});
  EXPECT_NEAR(change[12], -0.01f, 1e-7f);
  for (const int axial : {7, 11, 13, 17}) EXPECT_NEAR(change[axial], 0.0014644719f, 1e-8f) << axial;
  for (const int diagonal : {6, 8, 16, 18}) EXPECT_NEAR(change[diagonal], 0.0010355281f, 1e-8f) << diagonal;
  for (const int far : {0, 2, 4, 10, 14, 20, 22, 24}) EXPECT_EQ(change[far], 0.0f) << far;
  EXPECT_NEAR(std::accumulate(change.begin(), change.end(), 0.0f), 0.0f, 1e-7f);
}

TEST(ShapingTest, ASteepPlaneIsCutBackGently) {
  // Rising 0.8 per column with a sharpness of 1: the slope estimate 0.8 is cut by 0.7 x (0.8 - 0.3).
  constexpr std::size_t rows = 4, columns = 6;
  std::vector<float> heights(rows * columns);
  for (std::size_t r = 0; r < rows; ++r)
    for (std::size_t c = 0; c < columns; ++c) heights[r * columns + c] = 0.8f * static_cast<float>(c);
  const std::vector<float> change = shaping_changes(heights, rows, columns, {1.0f, 1.0f, 1.0f});
  for (std::size_t r = 0; r < rows; ++r)
    for (std::size_t c = 1; c + 1 < columns; ++c) EXPECT_NEAR(change[r * columns + c], -0.35f, 1e-6f);
}

TEST(ShapingTest, FlatGroundAndPitsAreNeverLowered) {
  const std::vector<float> flat(16, 2.0f);
  for (const float change : shaping_changes(flat, 4, 4, {1.0f, 0.5f, 2.0f})) EXPECT_EQ(change, 0.0f);
  std::vector<float> pit(25, 1.0f);
  pit[12] = 0.0f;
  EXPECT_GT(shaping_changes(pit, 5, 5, {1.0f, 0.5f, 1.0f})[12], 0.0f);  // raised by the smoothing
}

// The lowest and highest height after passes of the shaping step of the given strength.
std::pair<float, float> range_after_passes(std::vector<float> heights, std::int64_t side, const shaping_constants& k,
                                           float strength, int passes) {
  for (int pass = 0; pass < passes; ++pass) {
    const std::vector<float> change = shaping_changes(heights, side, side, k);
    for (std::size_t i = 0; i < heights.size(); ++i) heights[i] += strength * change[i];
  }
  const auto [lowest, highest] = std::minmax_element(heights.begin(), heights.end());
  return {*lowest, *highest};
}

// The refused strengths are those from which repeated passes grow without bound: a lowering floored at the mean
// drop grows beyond a strength of 1 (where the cut-back binds), and the smoothing beyond the explicit diffusion
// step's weight. Within the bounds the heights keep to the range they started in.
TEST(ShapingTest, RepeatedPassesGrowOnlyBeyondTheBounds) {
  constexpr std::int64_t side = 40;
  const std::vector<float> rough = test_support::rough_tilted_hills(side, side, 3);
  const std::pair<float, float> start = range_after_passes(rough, side, {}, 0.0f, 0);
  const auto stays = [&](std::pair<float, float> range) {
    return range.first >= start.first && range.second <= start.second;
  };
  const auto grows = [&](std::pair<float, float> range) {
    return !(range.first >= 10.0f * start.first && range.second <= 10.0f * start.second);
  };
  // Slopes of about one cell ratio and more: the cut-back and the floor bind.
  const shaping_constants cutting{0.5f, 1.0f, 1.0f};
  EXPECT_TRUE(stays(range_after_passes(rough, side, cutting, largest_level_shape_strength, 300)));
  EXPECT_TRUE(grows(range_after_passes(rough, side, cutting, 1.5f, 300)));
  // No cut-back: the smoothing alone, of weight 0.02 x gain.
  const float gain_at_bound = largest_smoothing_weight / 0.02f;
  EXPECT_TRUE(stays(range_after_passes(rough, side, {1.0f, 0.0f, 0.995f * gain_at_bound}, 1.0f, 2000)));
  EXPECT_TRUE(grows(range_after_passes(rough, side, {1.0f, 0.0f, 1.03f * gain_at_bound}, 1.0f, 2000)));
}

TEST(ShapingTest, TheMaskSpreadsOnlyUpStrictlySteeperSlopes) {
  // A cell above its right neighbour by exactly the edge threshold, and above its down neighbour by more.
  constexpr float ratio = 2.0f;
  std::vector<float> heights = {1.0f, 1.0f - mask_drop_edge * ratio, 0.0f, 0.0f};
  const std::vector<float> mask = {0.0f, 0.6f, 0.9f, 0.0f};
  // The window of the top left cell of a 2 x 2 grid: its clamped neighbours are itself and the three others.
  const auto top_left = [](const std::vector<float>& grid) {
    return stencils::window_at(stencils::clamped_rows(grid.data(), 0, 2, 2), 0, 0, 1);
  };
  heights[2] = 1.0f - mask_drop_edge * ratio - 0.01f;
  EXPECT_EQ(spread_mask(top_left(mask), top_left(heights), ratio), 0.9f);
  heights[2] = 1.0f;  // the down neighbour no lower: only the right one, at the threshold, which does not count
  EXPECT_EQ(spread_mask(top_left(mask), top_left(heights), ratio), 0.0f);
}

}  // namespace
}  // namespace parallel_erosion

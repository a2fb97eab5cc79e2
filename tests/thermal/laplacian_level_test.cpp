// The thermal pyramid's levels: the detail a coarser level loses and its merge back into the finer level.
#include "thermal/laplacian_level.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frame/grid_buffers.hpp"
#include "tests/support/device_contents.hpp"
#include "thermal_test_support.hpp"

namespace thermal_test {
namespace {

using grid = std::vector<float>;

// Copies the row-major values into the whole buffer and drops its old contents through a no_init
// host accessor. std::copy writes values.size() cells, so the grid must hold exactly the buffer's
// number of cells.
void fill(sycl::buffer<float, 2>& buffer, const grid& values) {
  sycl::host_accessor cells(buffer, sycl::write_only, sycl::no_init);
  std::copy(values.begin(), values.end(), cells.get_pointer());
}

// 16 times the upsampled value of a rows x columns coarse grid at the fine cell (r, c), read directly.
float upsample_sum(const grid& coarse, int rows, int columns, int r, int c) {
  // The fine cell (r, c) lies in coarse cell (cr, cc). Its second coarse row nr is the one on its
  // side: even r looks up (r / 2 - 1) and odd r looks down (r / 2 + 1), clamped to the grid. With
  // 6 coarse rows, r = 5 gives cr 2 and nr 3, and r = 0 gives nr -1, clamped to 0. For the odd row
  // r = 12, cr = min(6, 5) = 5 and nr = 5.
  const int cr = std::min(r / 2, rows - 1), cc = std::min(c / 2, columns - 1);
  const int nr = std::clamp(r / 2 + 2 * (r % 2) - 1, 0, rows - 1);
  const int nc = std::clamp(c / 2 + 2 * (c % 2) - 1, 0, columns - 1);
  const auto g = [&](int y, int x) { return coarse[y * columns + x]; };
  // The weights 9, 3, 3 and 1 add up to 16, so a constant coarse grid v gives 16 v. The merge test
  // compares with exact equality, so this grouping also fixes how the sum rounds.
  return (9.0f * g(cr, cc) + g(nr, nc)) + 3.0f * (g(nr, cc) + g(cr, nc));
}

// Builds finest levels whose buffers read from the fixture's own grid members, so those members
// must outlive each level they back.
class ThermalLevel : public frame_fixture {
 protected:
  sycl::queue queue = library_queue();

  // A finest level over copies of the grids; masks are absent when empty.
  std::unique_ptr<thermal::LaplacianLevel> root(int rows, int columns, const grid& heights,
                                                const grid& sediment_mask = {}) {
    // Keeps copies of the grids, because the buffers point into the members rather than into the
    // caller's vectors.
    const sycl::range<2> range(rows, columns);
    heights_ = heights;
    mask_ = sediment_mask;
    // Sediment and erosion start at 5 so that the construction test can see the level clear them.
    sediment_.assign(heights.size(), 5.0f);
    erosion_.assign(heights.size(), 5.0f);
    // The fourth buffer is always a placeholder. The mask becomes one too when no mask grid is
    // given.
    return std::make_unique<thermal::LaplacianLevel>(
        make_buffer(heights_.data(), range, queue, true), make_buffer(sediment_.data(), range, queue, true),
        make_buffer(erosion_.data(), range, queue, true), placeholder_buffer<float, 2>(),
        mask_.empty() ? placeholder_buffer<float, 2>() : make_buffer(mask_.data(), range, queue, false), queue);
  }

  // The buffers of the level that root last built point into these.
  grid heights_, sediment_, erosion_, mask_;
};

// The 3 x 4 level starts with sediment and erosion at 5, and both must be zero once it is built.
TEST_F(ThermalLevel, ConstructionClearsTheLayers) {
  auto level = root(3, 4, noisy_hills(4, 3, 1));
  EXPECT_EQ(contents_of(level->sediment), grid(12, 0.0f));
  EXPECT_EQ(contents_of(level->erosion), grid(12, 0.0f));
}

// Odd sizes too: their last row and column take the last coarse row and column as the centre.
TEST_F(ThermalLevel, MergingAnUntouchedLevelGivesTheParentBack) {
  // The coarse range is each size halved and rounded down, so 13 x 10 gives 6 x 5 and 2 x 3 gives
  // 1 x 1.
  const int sizes[][2] = {{16, 16}, {13, 10}, {9, 4}, {4, 7}, {2, 3}};
  for (const bool with_mask : {false, true}) {
    for (const auto& [rows, columns] : sizes) {
      SCOPED_TRACE(std::to_string(rows) + " x " + std::to_string(columns) + (with_mask ? " with mask" : ""));
      const grid heights = noisy_hills(columns, rows, rows * columns);
      thermal::Parameters p = unit_cell_parameters(columns, rows);
      p.use_sediment_mask = with_mask;
      p.sediment_removal = 1.0f;
      // With the flag on, the level also gets a mask grid, so the mask branch is taken with a real
      // buffer.
      auto level = root(rows, columns, heights, with_mask ? noisy_hills(columns, rows, 3, 1.0f) : grid());
      const std::unique_ptr<thermal::LaplacianLevel> coarse = level->create_subsequent_level(p);
      ASSERT_EQ(coarse->range, sycl::range<2>(rows / 2, columns / 2));
      // Without the flag the coarse level keeps only a 1 x 1 placeholder mask.
      EXPECT_EQ(coarse->sediment_mask.get_range(), with_mask ? coarse->range : sycl::range<2>(1, 1));
      // The coarse sediment is still zero here, so removal 1 has nothing to take away, and the
      // merge has to restore the original heights from the detail alone.
      coarse->reconstruct_previous_level(p);
      const grid merged = contents_of(level->heights);
      for (std::size_t i = 0; i < heights.size(); ++i) EXPECT_NEAR(merged[i], heights[i], 1e-5f) << "cell " << i;
      EXPECT_EQ(contents_of(level->sediment), grid(heights.size(), 0.0f));
      EXPECT_EQ(contents_of(level->erosion), grid(heights.size(), 0.0f));
    }
  }
}

// The merge read directly: for each fine cell, the coarse layer buries the detail, gives way to it, or is absent.
TEST_F(ThermalLevel, MergeFollowsTheLayerAndTheMaskCellByCell) {
  // Halving 13 x 11 gives 6 x 5, so fine row 12 and column 10 use the clamped coarse centre in
  // upsample_sum.
  const int rows = 13, columns = 11, coarse_rows = 6, coarse_columns = 5;
  const std::size_t coarse_cells = coarse_rows * coarse_columns;
  thermal::Parameters p = unit_cell_parameters(columns, rows);
  p.use_sediment_mask = true;
  p.sediment_removal = 0.75f;
  p.world_size = 20.0f;  // coarse cell_scale 4: erosion above 32 (16 times the upsampled erosion) damps the detail
  const grid heights = noisy_hills(columns, rows, 5, 4.0f);
  auto level = root(rows, columns, heights, noisy_hills(columns, rows, 6, 1.0f));
  const std::unique_ptr<thermal::LaplacianLevel> coarse = level->create_subsequent_level(p);
  grid loose(coarse_cells), eroded(coarse_cells);
  for (std::size_t i = 0; i < coarse_cells; ++i) {
    // scramble(i) % 9 gives 0 to 8, which becomes -2 to 6 and then half that. Some upsampled
    // layers therefore come out at or below zero and give bare cells.
    loose[i] = static_cast<float>(static_cast<int>(scramble(i) % 9) - 2) * 0.5f;  // -1 to 3
    // The erosion runs from 0 to 79, so the damping threshold falls inside its range.
    eroded[i] = static_cast<float>(scramble(i + 100) % 80);
  }
  fill(coarse->sediment, loose);
  fill(coarse->erosion, eroded);
  // These are read before the merge because the merge writes the fine level's buffers.
  const grid coarse_heights = contents_of(coarse->heights), coarse_mask = contents_of(coarse->sediment_mask);
  const grid detail = contents_of(level->detail);
  coarse->reconstruct_previous_level(p);
  const grid h = contents_of(level->heights), s = contents_of(level->sediment), e = contents_of(level->erosion);
  const float cell_scale = 4.0f;
  int buried = 0, protruding = 0, bare = 0, removed_somewhere = 0;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      const std::size_t i = r * columns + c;
      // The detail is the height less one sixteenth of the weighted sum, worked out as one fma so
      // that it can be compared exactly.
      ASSERT_EQ(detail[i],
                std::fma(upsample_sum(coarse_heights, coarse_rows, coarse_columns, r, c), -0.0625f, heights[i]));
      const float smooth = upsample_sum(coarse_heights, coarse_rows, coarse_columns, r, c) * 0.0625f;
      const float layer = upsample_sum(loose, coarse_rows, coarse_columns, r, c) * 0.0625f;
      const float erosion16 = upsample_sum(eroded, coarse_rows, coarse_columns, r, c);
      float height, sediment;
      // A layer of zero or less leaves the detail in place and keeps the layer as sediment. A
      // layer above the detail buries it and keeps the difference. Any other layer lets the detail
      // protrude, scaled by kept.
      if (layer <= 0.0f) {
        height = smooth + detail[i], sediment = layer, ++bare;
      } else if (layer - detail[i] > 0.0f) {
        height = smooth, sediment = layer - detail[i], ++buried;
      } else {
        // kept is cell_scale over an eighth of erosion16, capped at 1. erosion16 = 64 gives 4 / 8
        // = 0.5, and any value up to 32 gives 1.
        const float kept = std::min(cell_scale / std::max(erosion16 * 0.125f, cell_scale), 1.0f);
        height = std::fma(kept, detail[i] - layer, smooth), sediment = 0.0f, ++protruding;
      }
      // Removal grows with how far the fine mask rises above the upsampled coarse mask. A rise of
      // 0.25 gives min(0.5, 1) × 0.75 = 0.375 of the sediment, and that amount comes off both the
      // height and the sediment.
      const float rise = mask_[i] - upsample_sum(coarse_mask, coarse_rows, coarse_columns, r, c) * 0.0625f;
      const float weight = std::min(2.0f * std::max(rise, 0.0f), 1.0f) * p.sediment_removal;
      const float removed = weight > 0.0f && sediment > 0.0f ? weight * sediment : 0.0f;
      removed_somewhere += removed > 0.0f;
      EXPECT_EQ(h[i], height - removed) << "cell " << i;
      EXPECT_EQ(s[i], sediment - removed) << "cell " << i;
      // In every case the fine erosion is the upsampled coarse erosion, one sixteenth of the
      // weighted sum.
      EXPECT_EQ(e[i], erosion16 * 0.0625f) << "cell " << i;
    }
  // Each branch and the removal must be reached, so that no check above goes untested.
  EXPECT_GT(buried, 0);
  EXPECT_GT(protruding, 0);
  EXPECT_GT(bare, 0);
  EXPECT_GT(removed_somewhere, 0);
}

// With use_sediment_mask off, the coarse level holds the parent's own mask buffer, as the ==
// comparison on the buffers shows. With the flag on, the mask is halved to 4 x 4.
TEST_F(ThermalLevel, AMaskWhoseFlagIsOffIsSharedAndNeverHalved) {
  thermal::Parameters p = unit_cell_parameters(8, 8);
  auto level = root(8, 8, noisy_hills(8, 8, 2), noisy_hills(8, 8, 3));
  const std::unique_ptr<thermal::LaplacianLevel> coarse = level->create_subsequent_level(p);
  EXPECT_TRUE(coarse->sediment_mask == level->sediment_mask);
  p.use_sediment_mask = true;
  const std::unique_ptr<thermal::LaplacianLevel> halved = level->create_subsequent_level(p);
  EXPECT_EQ(halved->sediment_mask.get_range(), sycl::range<2>(4, 4));
}

}  // namespace
}  // namespace thermal_test

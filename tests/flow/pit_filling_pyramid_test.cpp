// The pit-filling pyramid: its level count, the detail and merge of a level read directly, the cleared masks
// of new levels, and whole pyramids.
#include "flow/pit_filling_pyramid.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "flow/laplacian_level.hpp"
#include "tests/support/device_contents.hpp"
#include "tests/support/frame_fixture.hpp"
#include "tests/support/grid_comparison.hpp"
#include "tests/support/simulated_devices.hpp"
#include "tests/support/terrains.hpp"

namespace {

using namespace test_support;
using grid = std::vector<float>;

void overwrite(sycl::buffer<float, 2>& buffer, const grid& values) {
  sycl::host_accessor cells(buffer, sycl::write_only, sycl::no_init);
  std::copy(values.begin(), values.end(), cells.get_pointer());
}

// 16 times the upsampled value of a rows x columns coarse grid at fine cell (r, c), written out: centre
// (r / 2, c / 2) and the neighbours on the fine cell's side, all clamped into the coarse grid, summed as
// fma(3, sides, fma(9, centre, diagonal)).
float direct_upsample_sum(const grid& coarse, int rows, int columns, int r, int c) {
  const auto clamp = [](int v, int count) { return std::max(0, std::min(v, count - 1)); };
  const int cr = clamp(r / 2, rows), cc = clamp(c / 2, columns);
  const int nr = clamp(r % 2 == 0 ? r / 2 - 1 : r / 2 + 1, rows);
  const int nc = clamp(c % 2 == 0 ? c / 2 - 1 : c / 2 + 1, columns);
  const auto g = [&](int y, int x) { return coarse[y * columns + x]; };
  return std::fma(3.0f, g(nr, cc) + g(cr, nc), std::fma(9.0f, g(cr, cc), g(nr, nc)));
}

class PitFillingPyramid : public frame_fixture {
 protected:
  sycl::queue queue = library_queue();
};

// The count follows the width alone, capped where a level would have fewer than 2 rows.
TEST(PitFillingLevels, CountFollowsTheWidthAndKeepsTwoRows) {
  const struct {
    std::int32_t width;
    std::size_t rows;
    int coarser;
  } cases[] = {
      {-512, 600, 0}, {0, 600, 0},    {255, 600, 0},  {511, 600, 0},  {512, 600, 1},
      {1000, 600, 1}, {1023, 600, 1}, {1024, 600, 2}, {4096, 600, 4}, {4096, 8, 2},
      {4096, 4, 1},   {4096, 3, 0},   {1024, 3, 0},   {1001, 515, 1}, {INT_MAX, std::size_t{1} << 30, 23},
  };
  for (const auto& c : cases) {
    const sycl::range<2> root(c.rows, static_cast<std::size_t>(std::max(c.width, 1)));
    EXPECT_EQ(flow::coarser_pit_filling_levels(c.width, root), c.coarser) << c.width << " x " << c.rows;
  }
}

TEST_F(PitFillingPyramid, LevelWidthsHalveDownTo256To511) {
  const struct {
    std::int32_t width;
    std::vector<std::size_t> widths;
  } cases[] = {{511, {}}, {512, {256}}, {1025, {512, 256}}, {4096, {2048, 1024, 512, 256}}};
  for (const auto& c : cases) {
    grid flat(32 * static_cast<std::size_t>(c.width), 1.0f);
    sycl::buffer<float, 2> heights(flat.data(), sycl::range<2>(32, static_cast<std::size_t>(c.width)));
    flow::LaplacianLevel root(heights, queue);
    std::vector<std::unique_ptr<flow::LaplacianLevel>> levels;
    std::vector<std::size_t> widths;
    for (int i = 0; i < flow::coarser_pit_filling_levels(c.width, heights.get_range()); ++i) {
      levels.push_back((levels.empty() ? root : *levels.back()).create_subsequent_level());
      widths.push_back(levels.back()->range[1]);
    }
    EXPECT_EQ(widths, c.widths) << c.width;
  }
}

// The detail and the merge read directly, on odd and even sizes: one marked coarse cell (y, x) drops the detail
// from exactly the fine rows 2y - 1 .. 2y + 2 and columns 2x - 1 .. 2x + 2 inside the grid.
TEST_F(PitFillingPyramid, OneMarkDropsTheDetailOfItsFourByFourCells) {
  const struct { int rows, columns; } shapes[] = {{12, 16}, {13, 11}, {9, 20}};
  for (const auto& shape : shapes) {
    const int coarse_rows = shape.rows / 2, coarse_columns = shape.columns / 2;
    grid heights = rough_tilted_hills(shape.columns, shape.rows, 3);
    const grid original = heights;
    sycl::buffer<float, 2> working(heights.data(), sycl::range<2>(shape.rows, shape.columns));
    flow::LaplacianLevel root(working, queue);
    const std::unique_ptr<flow::LaplacianLevel> coarse = root.create_subsequent_level();
    const grid halved = contents_of(coarse->heights);
    const grid detail = contents_of(root.detail);
    for (int r = 0; r < shape.rows; ++r)
      for (int c = 0; c < shape.columns; ++c) {
        const int i = r * shape.columns + c;
        ASSERT_EQ(bits(detail[i]),
                  bits(std::fma(-0.0625f, direct_upsample_sum(halved, coarse_rows, coarse_columns, r, c), original[i])))
            << "detail of cell " << r << ", " << c;
      }

    // The filled coarse heights differ from the halved ones, so the merge shows which it read.
    const grid filled = rough_tilted_hills(coarse_columns, coarse_rows, 4);
    overwrite(coarse->heights, filled);
    const int marked[][2] = {{0, 0}, {1, 2}, {coarse_rows - 1, coarse_columns - 1}, {coarse_rows / 2, 0}};
    for (const auto& [y, x] : marked) {
      SCOPED_TRACE(std::to_string(shape.rows) + " x " + std::to_string(shape.columns) + ", mark at " +
                   std::to_string(y) + ", " + std::to_string(x));
      grid marks(static_cast<std::size_t>(coarse_rows) * coarse_columns, 0.0f);
      marks[y * coarse_columns + x] = 1.0f;
      overwrite(coarse->fill_mask, marks);
      coarse->reconstruct();
      const grid merged = contents_of(working);
      grid expected(merged.size());
      for (int r = 0; r < shape.rows; ++r)
        for (int c = 0; c < shape.columns; ++c) {
          const int i = r * shape.columns + c;
          const bool smooth = r >= 2 * y - 1 && r <= 2 * y + 2 && c >= 2 * x - 1 && c <= 2 * x + 2;
          expected[i] = std::fma(0.0625f, direct_upsample_sum(filled, coarse_rows, coarse_columns, r, c),
                                 smooth ? -0.0f : detail[i]);
        }
      EXPECT_TRUE(same_bits(merged, expected, shape.columns));
    }
  }
}

// A new level's mask reads 0 before its first pass, with either clearing, also over memory that a simulated
// device hands out poisoned.
template <typename Level>
void expect_cleared_masks(sycl::queue& queue) {
  grid heights = rough_tilted_hills(24, 20, 6);
  sycl::buffer<float, 2> working(heights.data(), sycl::range<2>(20, 24));
  Level root(working, queue);
  const std::unique_ptr<Level> coarse = root.create_subsequent_level();
  const std::unique_ptr<Level> coarser = coarse->create_subsequent_level();
  EXPECT_TRUE(same_bits(contents_of(coarse->fill_mask), grid(120, 0.0f), 12));
  EXPECT_TRUE(same_bits(contents_of(coarser->fill_mask), grid(30, 0.0f), 6));
}

TEST_F(PitFillingPyramid, NewLevelsStartWithClearedMasks) {
  simulated_device gpu{usable_device("Sim GPU")};
  sycl::queue gpu_queue = library_queue(gpu.device());
  for (sycl::queue* q : {&queue, &gpu_queue}) {
    SCOPED_TRACE(q == &gpu_queue ? "simulated device" : "host device");
    expect_cleared_masks<flow::LaplacianLevel>(*q);
    expect_cleared_masks<flow::BasicLaplacianLevel<flow::kernel_clearing>>(*q);
  }
}

// The pyramid worked out step by step with single passes: levels made finest first, then from the coarsest
// 20 passes and a merge each.
void fill_pits_step_by_step(sycl::buffer<float, 2>& working, sycl::queue& queue, std::int32_t width) {
  flow::LaplacianLevel root(working, queue);
  std::vector<std::unique_ptr<flow::LaplacianLevel>> levels;
  for (int i = 0; i < flow::coarser_pit_filling_levels(width, working.get_range()); ++i)
    levels.push_back((levels.empty() ? root : *levels.back()).create_subsequent_level());
  for (; !levels.empty(); levels.pop_back()) {
    flow::LaplacianLevel& level = *levels.back();
    sycl::buffer<float, 2> scratch(level.range);
    for (int pass = 0; pass < 20; ++pass) flow::fill_pits_pass(queue, level.heights, scratch, &level.fill_mask);
    level.reconstruct();
  }
}

// Below 512 columns, or with too few rows to halve, the heights stay as they were; otherwise the pyramid gives
// the bits of the step-by-step one, and changes the heights.
TEST_F(PitFillingPyramid, WholePyramidMatchesTheStepByStepOne) {
  const struct {
    std::int32_t width, rows;
    bool changes;
  } cases[] = {{511, 40, false}, {1024, 3, false}, {1001, 515, true}, {1025, 9, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.rows));
    const grid original = rough_tilted_hills(c.width, c.rows, 8);
    grid pyramid = original, step_by_step = original;
    const sycl::range<2> extent(static_cast<std::size_t>(c.rows), static_cast<std::size_t>(c.width));
    {
      sycl::buffer<float, 2> working(pyramid.data(), extent);
      flow::fill_pits_pyramid<flow::LaplacianLevel>(working, queue, c.width);
    }
    {
      sycl::buffer<float, 2> working(step_by_step.data(), extent);
      fill_pits_step_by_step(working, queue, c.width);
    }
    EXPECT_TRUE(same_bits(pyramid, step_by_step, c.width));
    EXPECT_EQ(!same_bits(pyramid, original, c.width), c.changes);
  }
}

}  // namespace

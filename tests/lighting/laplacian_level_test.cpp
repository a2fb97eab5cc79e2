// The lighting pyramid: the levels a run builds, the levels' sizes and handles (the single-cell heights too),
// the upsampling of constant grids, the merge's closed forms, borders and strength, and whole walks up the
// pyramid against a direct evaluation with explicit clamped indices, odd extents included: the intermediate steps
// only upsample, the last one also merges, and no merged value exceeds 1.
#include "lighting/laplacian_level.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "lighting/pyramid_launch.hpp"
#include "lighting/pyramid_merge.hpp"
#include "lighting_fixture.hpp"
#include "tests/support/device_contents.hpp"
#include "tests/support/grid_comparison.hpp"
#include "tests/support/terrains.hpp"

namespace lighting {
namespace {

using grid = std::vector<float>;
using test_support::contents_of;
using test_support::same_bits;

// A buffer that reads values, which must outlive it, and writes nothing back.
sycl::buffer<float, 2> buffer_of(const grid& values, sycl::range<2> range) {
  return sycl::buffer<float, 2>(static_cast<const float*>(values.data()), range);
}

// The upsampled value of a rows x columns coarse grid at fine cell (r, c), written out: the centre (r / 2, c / 2)
// and the neighbours on the fine cell's side, all clamped into the coarse grid, summed as
// fma(3, sides, fma(9, centre, diagonal)) / 16.
float direct_upsampled(const grid& coarse, sycl::range<2> range, std::size_t r, std::size_t c) {
  const auto clamp = [](std::int64_t v, std::size_t count) {
    return static_cast<std::size_t>(std::clamp<std::int64_t>(v, 0, static_cast<std::int64_t>(count) - 1));
  };
  const auto half = [](std::size_t v) { return static_cast<std::int64_t>(v / 2); };
  const std::size_t cr = clamp(half(r), range[0]), cc = clamp(half(c), range[1]);
  const std::size_t nr = clamp(r % 2 == 0 ? half(r) - 1 : half(r) + 1, range[0]);
  const std::size_t nc = clamp(c % 2 == 0 ? half(c) - 1 : half(c) + 1, range[1]);
  const auto g = [&](std::size_t y, std::size_t x) { return coarse[y * range[1] + x]; };
  return std::fma(3.0f, g(nr, cc) + g(cr, nc), std::fma(9.0f, g(cr, cc), g(nr, nc))) * 0.0625f;
}

grid direct_upsampled(const grid& coarse, sycl::range<2> coarse_range, sycl::range<2> fine_range) {
  grid fine(fine_range.size());
  for (std::size_t r = 0; r < fine_range[0]; ++r)
    for (std::size_t c = 0; c < fine_range[1]; ++c)
      fine[r * fine_range[1] + c] = direct_upsampled(coarse, coarse_range, r, c);
  return fine;
}

// The root's grids before a merge.
struct root_grids {
  grid heights, base_heights, normal_z, occlusion;
};

// The merge of every cell, its neighbours taken by explicit clamped indices: at an edge, the cell itself.
grid direct_merge(const root_grids& g, sycl::range<2> range, const merge_gains& gains) {
  const auto rows = static_cast<std::int64_t>(range[0]), columns = static_cast<std::int64_t>(range[1]);
  const auto h = [&](std::int64_t y, std::int64_t x) { return g.heights[y * columns + x]; };
  grid merged(range.size());
  for (std::int64_t i = 0; i < rows; ++i)
    for (std::int64_t j = 0; j < columns; ++j) {
      const std::int64_t l = std::max<std::int64_t>(j, 1) - 1, q = std::min(j + 1, columns - 1);
      const std::int64_t u = std::max<std::int64_t>(i, 1) - 1, w = std::min(i + 1, rows - 1);
      const stencils::window window{
          {{h(u, l), h(u, j), h(u, q)}, {h(i, l), h(i, j), h(i, q)}, {h(w, l), h(w, j), h(w, q)}}};
      const std::size_t k = static_cast<std::size_t>(i * columns + j);
      merged[k] = merged_occlusion(window, g.base_heights[k], g.normal_z[k], g.occlusion[k], gains);
    }
  return merged;
}

TEST(PyramidLevelsBuilt, TheRecordsCountWithinTheGrid) {
  const struct {
    std::int32_t requested;
    std::int64_t rows, columns;
    std::int32_t built;
  } cases[] = {{2, 512, 512, 2},
               {3, 600, 600, 3},
               {30, 600, 600, 10},
               {5, 250, 250, 5},
               {30, 64, 64, 7},
               {30, 8, 8, 4},
               {1, 8, 8, 1},
               {0, 8, 8, 1},
               {-4, 8, 8, 1},
               {4, 1, 1, 1},
               {5, 3, 1000, 2},
               {5, 1000, 3, 2},
               {INT_MAX, 1 << 20, 1 << 21, 21}};
  for (const auto& c : cases) {
    Parameters params = record_of(1, 1);
    params.pyramid_levels = c.requested;
    EXPECT_EQ(pyramid_levels_built(params, c.rows, c.columns), c.built)
        << c.requested << " levels over " << c.rows << " x " << c.columns;
  }
}

// W is the column count of the level below the root; the strength counts the levels built.
TEST(PyramidMergeGains, FromTheLevelBelowTheRootAndTheLevelsBuilt) {
  Parameters params = record_of(512, 512);
  params.extent = 1024.0f;
  params.height_scale = 8.0f;
  const merge_gains gains = merge_gains_of(params, 256, 4);
  EXPECT_FLOAT_EQ(gains.detail, 0.08f);  // 256 x 8 x 0.04 / 1024
  EXPECT_FLOAT_EQ(gains.curvature, 2.0f);
  EXPECT_FLOAT_EQ(gains.strength, 0.9f);
  EXPECT_FLOAT_EQ(merge_gains_of(params, 256, 2).strength, 0.3f);
}

// A 3 x 3 window from its rows, top first.
stencils::window window_of(const float (&rows)[3][3]) {
  stencils::window w{};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) w.v[r][c] = rows[r][c];
  return w;
}

TEST(PyramidMerge, ClosedForms) {
  const struct {
    const char* name;
    float heights[3][3];
    float base_height, normal_z, occlusion;
    merge_gains gains;
    double expected;
  } cases[] = {
      {"flat", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, 0.0f, 1.0f, 0.6f, {1.0f, 1.0f, 0.9f}, 0.6},
      {"flat, capped at 1", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, 0.0f, 1.0f, 1.3f, {1.0f, 1.0f, 0.9f}, 1.0},
      // t = 0.5: D = 0.85, times 1.85.
      {"above the base",
       {{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}},
       0.0f,
       1.0f,
       0.4f,
       {1.0f, 0.0f, 0.3f},
       0.4 * 1.85},
      {"above the base, capped at 1",
       {{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}},
       0.0f,
       1.0f,
       0.6f,
       {1.0f, 0.0f, 0.3f},
       1.0},
      // t = -0.5: D = -0.425, times exp(-0.425).
      {"below the base",
       {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
       0.5f,
       1.0f,
       0.6f,
       {1.0f, 0.0f, 0.3f},
       0.6 * std::exp(-0.425)},
      // Curvature 1 x gain 2 clamps to 0.5: k = 0.35 adds 0.175 x strength.
      {"peak", {{0, 0, 0}, {0, 1, 0}, {0, 0, 0}}, 1.0f, 1.0f, 0.5f, {0.0f, 2.0f, 0.9f}, 0.5 * (1.0 + 0.175 * 0.9)},
      {"sharper peak",
       {{0, 0, 0}, {0, 1, 0}, {0, 0, 0}},
       1.0f,
       1.0f,
       0.5f,
       {0.0f, 20.0f, 0.9f},
       0.5 * (1.0 + 0.175 * 0.9)},
      // -2 clamps to -0.5: k = -0.35 adds -0.525 x strength.
      {"hollow",
       {{0, 0, 0}, {0, -1, 0}, {0, 0, 0}},
       -1.0f,
       1.0f,
       0.5f,
       {0.0f, 2.0f, 0.9f},
       0.5 * std::exp(-0.525 * 0.9)},
      // Unclamped: the height less a sixth of the edge sum and a twelfth of the corner sum, 1 - 1/6 - 1/12.
      {"ridge end",
       {{1, 1, 0}, {0, 1, 0}, {0, 0, 0}},
       1.0f,
       1.0f,
       0.5f,
       {0.0f, 0.5f, 0.6f},
       0.5 * (1.0 + 0.7 * 0.5 * 0.75 * 0.6 * 0.5)},
      {"slope",
       {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
       0.0f,
       0.8f,
       0.5f,
       {1.0f, 1.0f, 0.9f},
       0.5 * std::exp(0.7 * 0.9 * (0.8 - 1.0))},
  };
  for (const auto& c : cases) {
    const float got = merged_occlusion(window_of(c.heights), c.base_height, c.normal_z, c.occlusion, c.gains);
    EXPECT_NEAR(got, c.expected, 1e-6) << c.name;
  }
}

class LaplacianPyramid : public lighting_kernels {
 protected:
  // Merges the root's grids with the kernel.
  grid merged(const root_grids& g, sycl::range<2> range, const merge_gains& gains) {
    grid occlusion = g.occlusion;
    {
      auto heights = buffer_of(g.heights, range);
      auto base_heights = buffer_of(g.base_heights, range);
      auto normal_z = buffer_of(g.normal_z, range);
      auto result = over(occlusion, static_cast<std::int32_t>(range[1]), static_cast<std::int32_t>(range[0]));
      merge_into_root(gains, heights, base_heights, normal_z, result, queue);
    }
    return occlusion;
  }

  // The fine grids' contents after upsampling both coarse grids.
  std::vector<grid> upsampled(const grid& base, const grid& open, sycl::range<2> coarse, sycl::range<2> fine) {
    auto coarse_base = buffer_of(base, coarse);
    auto coarse_open = buffer_of(open, coarse);
    sycl::buffer<float, 2> fine_base(fine), fine_open(fine);
    upsample_base_and_occlusion(coarse_base, coarse_open, fine_base, fine_open, queue);
    return {contents_of(fine_base), contents_of(fine_open)};
  }
};

// The merge's borders: the corner peak's missing neighbours are the peak itself, so the corner is less of a peak
// than inside; its edge neighbours see the peak twice.
TEST_F(LaplacianPyramid, AtTheBordersTheCellStandsInForItsMissingNeighbours) {
  const sycl::range<2> range(3, 3);
  const root_grids g{{1, 0, 0, 0, 0, 0, 0, 0, 0}, grid(9, 0.0f), grid(9, 1.0f), grid(9, 0.5f)};
  const merge_gains gains{0.0f, 0.5f, 1.0f};
  const grid out = merged(g, range, gains);
  // k = 0.7 x 0.5 x laplacian; above 0 it adds k x 0.5, below it multiplies by exp(k x 1.5).
  const auto expected = [](double laplacian) {
    const double k = 0.7 * 0.5 * laplacian;
    return k > 0 ? 0.5 * (1.0 + 0.5 * k) : 0.5 * std::exp(1.5 * k);
  };
  EXPECT_NEAR(out[0], expected(1.0 - 2.0 / 6.0 - 1.0 / 12.0), 1e-6);  // edges 1 + 1 + 0 + 0, corners 1
  EXPECT_NEAR(out[1], expected(-1.0 / 6.0 - 1.0 / 12.0), 1e-6);       // edges 1, corners 1
  EXPECT_NEAR(out[3], expected(-1.0 / 6.0 - 1.0 / 12.0), 1e-6);
  EXPECT_NEAR(out[4], expected(-1.0 / 12.0), 1e-6);  // the peak is only a corner
  EXPECT_EQ(out[8], 0.5f);
}

// Hills for heights, their base a little off them, normals and occlusion between 0 and 1.
root_grids noisy_root(sycl::range<2> range) {
  const auto width = static_cast<std::int32_t>(range[1]), height = static_cast<std::int32_t>(range[0]);
  grid base_heights = test_support::noisy_hills(width, height, 5);
  const grid detail = test_support::irregular_values(range.size(), 6, 0.5f);
  std::transform(base_heights.begin(), base_heights.end(), detail.begin(), base_heights.begin(),
                 [](float base, float d) { return base + d; });
  return {test_support::noisy_hills(width, height, 4), base_heights, test_support::noisy_mask(width, height, 7),
          test_support::noisy_mask(width, height, 8)};
}

TEST_F(LaplacianPyramid, MergeKernelMatchesTheDirectLoopBitForBit) {
  const sycl::range<2> ranges[] = {{37, 61}, {1, 1}, {1, 9}, {9, 1}, {2, 3}};
  const merge_gains gains{0.3f, 2.0f, 0.9f};
  for (const sycl::range<2>& range : ranges) {
    const root_grids g = noisy_root(range);
    EXPECT_TRUE(same_bits(merged(g, range, gains), direct_merge(g, range, gains), range[1]))
        << range[0] << " x " << range[1];
  }
}

// The kernel runs the widest vectors the CPU has; the other width must give the same bits wherever it can run.
TEST(PyramidMergeRows, BothVectorWidthsMatchTheDirectLoopBitForBit) {
  const merge_gains gains{0.3f, 2.0f, 0.9f};
  for (const sycl::range<2>& range : {sycl::range<2>(7, 53), sycl::range<2>(3, 16), sycl::range<2>(4, 2)}) {
    const root_grids g = noisy_root(range);
    const grid expected = direct_merge(g, range, gains);
    const auto rows = static_cast<std::int64_t>(range[0]), columns = static_cast<std::int64_t>(range[1]);
    const auto merged_by = [&](auto merge_row_form) {
      grid occlusion = g.occlusion;
      const merge_grids grids{g.heights.data(), g.base_heights.data(), g.normal_z.data(), occlusion.data()};
      for (std::int64_t r = 0; r < rows; ++r) merge_row_form(grids, r, rows, columns, gains);
      return occlusion;
    };
    EXPECT_TRUE(same_bits(merged_by(detail::merge_row_narrow), expected, range[1])) << range[0] << " x " << range[1];
    if (simd::has_wide_vectors())
      EXPECT_TRUE(same_bits(merged_by(detail::merge_row_wide), expected, range[1])) << range[0] << " x " << range[1];
  }
}

TEST_F(LaplacianPyramid, ConstantGridsUpsampleToThemselves) {
  const sycl::range<2> coarse_ranges[] = {{1, 1}, {3, 5}, {37, 37}};
  for (const sycl::range<2>& coarse : coarse_ranges)
    for (const sycl::range<2>& fine : {coarse * 2, coarse * 2 + sycl::range<2>(1, 1)})
      for (const float value : {0.75f, -3.5f, 1.0f, 0.0f}) {
        const std::vector<grid> out = upsampled(grid(coarse.size(), value), grid(coarse.size(), -value), coarse, fine);
        EXPECT_TRUE(same_bits(out[0], grid(fine.size(), value))) << fine[0] << " x " << fine[1] << ", " << value;
        EXPECT_TRUE(same_bits(out[1], grid(fine.size(), -value))) << fine[0] << " x " << fine[1] << ", " << value;
      }
}

TEST_F(LaplacianPyramid, LevelsHalveAndShareTheirHandles) {
  const sycl::range<2> root_range(75, 38);
  const grid terrain = test_support::noisy_hills(38, 75, 1);
  sycl::buffer<float, 2> heights = buffer_of(terrain, root_range);
  sycl::buffer<float, 2> occlusion(root_range), normal_z(root_range);
  LaplacianLevel root(heights, occlusion, normal_z, queue);
  EXPECT_EQ(root.parent, nullptr);
  EXPECT_EQ(root.range, root_range);
  EXPECT_TRUE(root.heights == heights && root.occlusion == occlusion && root.normal_z == normal_z);
  EXPECT_EQ(root.base_heights.get_range(), root_range);
  std::deque<std::unique_ptr<LaplacianLevel>> levels;
  const sycl::range<2> expected[] = {{37, 19}, {18, 9}, {9, 4}, {4, 2}, {2, 1}};
  for (const sycl::range<2>& range : expected) {
    LaplacianLevel& parent = levels.empty() ? root : *levels.back();
    levels.push_back(parent.create_subsequent_level());
    const LaplacianLevel& level = *levels.back();
    EXPECT_EQ(level.parent, &parent);
    EXPECT_EQ(level.queue, &queue);
    EXPECT_EQ(level.range, range);
    EXPECT_EQ(level.heights.get_range(), range);
    EXPECT_EQ(level.base_heights.get_range(), range);
    EXPECT_EQ(level.occlusion.get_range(), range);
    EXPECT_EQ(level.normal_z.get_range(), sycl::range<2>(1, 1));
  }
}

TEST_F(LaplacianPyramid, SingleCellHeightsGiveTheNewLevelASecondHandle) {
  sycl::buffer<float, 2> heights(sycl::range<2>(1, 1)), occlusion(sycl::range<2>(1, 1)), normal_z(sycl::range<2>(1, 1));
  LaplacianLevel root(heights, occlusion, normal_z, queue);
  const std::unique_ptr<LaplacianLevel> level = root.create_subsequent_level();
  EXPECT_TRUE(level->heights == heights);
  EXPECT_EQ(level->range, sycl::range<2>(1, 1));
  EXPECT_EQ(level->occlusion.get_range(), sycl::range<2>(1, 1));
  EXPECT_FALSE(level->occlusion == occlusion);
}

// What a level held before it was carried up into its parent.
struct coarse_grids {
  grid base_heights, occlusion;
  sycl::range<2> range;
};

// The walk up a pyramid over the root's grids as the hybrid pass runs it: the levels the record builds, the
// coarsest given occlusion_of(its range) and its own heights as base, then every level reconstructed from the
// coarsest and destroyed; stepped(level before, parent) after each step.
template <typename OcclusionOf, typename Stepped>
void walk_up(const Parameters& params, root_grids& g, sycl::queue& queue, const OcclusionOf& occlusion_of,
             const Stepped& stepped) {
  const sycl::range<2> range(static_cast<std::size_t>(params.height), static_cast<std::size_t>(params.width));
  sycl::buffer<float, 2> heights = buffer_of(g.heights, range);
  sycl::buffer<float, 2> normal_z = buffer_of(g.normal_z, range);
  sycl::buffer<float, 2> occlusion(g.occlusion.data(), range, {sycl::property::buffer::use_host_ptr{}});
  LaplacianLevel root(heights, occlusion, normal_z, queue);
  std::deque<std::unique_ptr<LaplacianLevel>> levels;
  for (std::int32_t k = 1; k < pyramid_levels_built(params, params.height, params.width); ++k)
    levels.push_back((levels.empty() ? root : *levels.back()).create_subsequent_level());
  LaplacianLevel& coarsest = *levels.back();
  const grid coarse_occlusion = occlusion_of(coarsest.range);
  {
    sycl::host_accessor cells(coarsest.occlusion, sycl::write_only, sycl::no_init);
    std::copy(coarse_occlusion.begin(), coarse_occlusion.end(), cells.get_pointer());
  }
  coarsest.base_heights = coarsest.heights;
  while (!levels.empty()) {
    LaplacianLevel& level = *levels.back();
    const coarse_grids before{contents_of(level.base_heights), contents_of(level.occlusion), level.range};
    level.reconstruct(params);
    stepped(before, *level.parent);
    levels.pop_back();
  }
}

// Heights of world size, the merge's detail and curvature well inside their clamps and past them.
Parameters walk_record(std::int32_t side_rows, std::int32_t side_columns, std::int32_t levels) {
  Parameters params = record_of(side_columns, side_rows);
  params.extent = 2.0f * static_cast<float>(side_columns);
  params.height_scale = 0.5f;
  params.pyramid_levels = levels;
  return params;
}

TEST_F(LaplacianPyramid, IntermediateStepsOnlyUpsampleAndTheLastMerges) {
  const struct {
    std::int32_t rows, columns, levels;
    std::vector<std::size_t> step_rows;             // of each parent, coarsest first
  } cases[] = {{600, 600, 5, {75, 150, 300, 600}},  // reconstructing 37 into 75 clamps the centre row and column
               {250, 250, 5, {31, 62, 125, 250}},
               {24, 32, 4, {6, 12, 24}},
               {64, 64, 30, {2, 4, 8, 16, 32, 64}},
               {9, 13, 2, {9}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rows << " x " << c.columns << ", " << c.levels << " levels");
    const Parameters params = walk_record(c.rows, c.columns, c.levels);
    const std::size_t cells = static_cast<std::size_t>(c.rows) * c.columns;
    root_grids g{test_support::rough_tilted_hills(c.columns, c.rows, 3),
                 {},
                 test_support::noisy_mask(c.columns, c.rows, 4),
                 grid(cells, -1.0f)};
    const grid root_heights = g.heights, root_normal_z = g.normal_z;
    const sycl::range<2> root_range(static_cast<std::size_t>(c.rows), static_cast<std::size_t>(c.columns));
    std::vector<std::size_t> step_rows;
    walk_up(
        params, g, queue, [](sycl::range<2> range) { return test_support::noisy_mask(range[1], range[0], 9); },
        [&](const coarse_grids& before, LaplacianLevel& parent) {
          step_rows.push_back(parent.range[0]);
          const grid base = direct_upsampled(before.base_heights, before.range, parent.range);
          const grid open = direct_upsampled(before.occlusion, before.range, parent.range);
          ASSERT_TRUE(same_bits(contents_of(parent.base_heights), base, parent.range[1]));
          if (parent.parent != nullptr) {
            ASSERT_TRUE(same_bits(contents_of(parent.occlusion), open, parent.range[1]));
            return;
          }
          const merge_gains gains =
              merge_gains_of(params, before.range[1], pyramid_levels_built(params, c.rows, c.columns));
          const grid expected = direct_merge({root_heights, base, root_normal_z, open}, root_range, gains);
          ASSERT_TRUE(same_bits(contents_of(parent.occlusion), expected, parent.range[1]));
        });
    EXPECT_EQ(step_rows, c.step_rows);
  }
}

TEST_F(LaplacianPyramid, StrengthCountsTheLevelsBuilt) {
  const struct {
    std::int32_t side, requested;
    float strength;
  } cases[] = {{64, 2, 0.3f}, {64, 4, 0.9f}, {8, 30, 0.9f}, {64, 3, 0.6f}};
  for (const auto& c : cases) {
    // Flat ground: only the slope of normal_z 0.5 darkens, by exp(0.7 x strength x (0.5 - 1)).
    const std::size_t cells = static_cast<std::size_t>(c.side) * c.side;
    root_grids g{grid(cells, 0.0f), {}, grid(cells, 0.5f), grid(cells, -1.0f)};
    walk_up(
        walk_record(c.side, c.side, c.requested), g, queue,
        [](sycl::range<2> range) { return grid(range.size(), 0.75f); }, [](const coarse_grids&, LaplacianLevel&) {});
    const double expected = 0.75 * std::exp(0.7 * c.strength * (0.5 - 1.0));
    for (const float v : g.occlusion) ASSERT_NEAR(v, expected, 1e-6) << c.requested << " levels over " << c.side;
  }
}

TEST_F(LaplacianPyramid, NoMergedValueExceedsOne) {
  Parameters params = walk_record(96, 128, 4);
  params.height_scale = 40.0f;  // steep detail: many cells would be brightened past 1
  const std::size_t cells = 96 * 128;
  root_grids g{
      test_support::rough_tilted_hills(128, 96, 7), {}, test_support::noisy_mask(128, 96, 8), grid(cells, -1.0f)};
  walk_up(
      params, g, queue, [](sycl::range<2> range) { return test_support::noisy_mask(range[1], range[0], 9); },
      [](const coarse_grids&, LaplacianLevel&) {});
  EXPECT_EQ(*std::max_element(g.occlusion.begin(), g.occlusion.end()), 1.0f);
  EXPECT_GE(*std::min_element(g.occlusion.begin(), g.occlusion.end()), 0.0f);
}

}  // namespace
}  // namespace lighting

// Pit-filling passes: the worked examples, agreement with a slow direct computation, the invariants of a pass,
// and the single and batched forms, with and without a mask, giving the same bits.
#include "flow/pit_filling.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/device_contents.hpp"
#include "tests/support/frame_fixture.hpp"
#include "tests/support/grid_comparison.hpp"
#include "tests/support/scramble.hpp"
#include "tests/support/simulated_devices.hpp"

namespace {

using namespace test_support;
using grid = std::vector<float>;

constexpr float float_max = std::numeric_limits<float>::max();
constexpr float infinity = std::numeric_limits<float>::infinity();

// How passes are run: one pass at a time (with or without a mask), or all at once.
enum class form { single, single_without_mask, batched };

struct shape {
  int rows, columns;
};

// The heights and marks after passes passes over heights, with the mask starting as initial_mask.
struct pass_result {
  grid heights, marks, scratch;
};

class PitFilling : public frame_fixture {
 protected:
  simulated_device gpu{usable_device("Sim GPU")};
  sycl::queue gpu_queue = library_queue(gpu.device());
  sycl::queue cpu_queue = library_queue();

  static pass_result run(sycl::queue& queue, shape s, grid heights, grid marks, int passes, form how) {
    const sycl::range<2> extent(s.rows, s.columns);
    grid scratch(heights.size(), -7.0f);
    {
      sycl::buffer<float, 2> h(heights.data(), extent), m(marks.data(), extent), t(scratch.data(), extent);
      if (how == form::batched) {
        flow::fill_pits_passes(queue, h, t, &m, passes);
      } else {
        for (int pass = 0; pass < passes; ++pass) flow::fill_pits_pass(queue, h, t, how == form::single ? &m : nullptr);
      }
    }
    return {heights, marks, scratch};
  }
};

// A pass computed directly: the neighbours inside the grid sorted, the second one the threshold (the only one
// when there is one, the lowest when the second is the float maximum), a neighbour above it counting as it.
flow::filled_cell direct_pass(const grid& g, shape s, int r, int c) {
  std::vector<float> neighbours;
  for (int y = std::max(r - 1, 0); y <= std::min(r + 1, s.rows - 1); ++y)
    for (int x = std::max(c - 1, 0); x <= std::min(c + 1, s.columns - 1); ++x)
      if (y != r || x != c) neighbours.push_back(std::min(g[y * s.columns + x], float_max));
  std::sort(neighbours.begin(), neighbours.end());
  float threshold = float_max;
  if (neighbours.size() == 1) threshold = neighbours[0];
  if (neighbours.size() > 1) threshold = neighbours[1] == float_max ? neighbours[0] : neighbours[1];
  const float h = g[r * s.columns + c];
  return h <= threshold ? flow::filled_cell{threshold, true} : flow::filled_cell{h, false};
}

// Heights with many repeated values (ties between neighbours) and a few extremes.
grid tied_heights(std::size_t cells, std::uint64_t seed) {
  grid g(cells);
  for (std::size_t i = 0; i < cells; ++i) {
    const std::uint64_t draw = scramble(seed * 1000003 + i);
    g[i] = draw % 97 == 0 ? (draw % 2 ? infinity : float_max) : static_cast<float>(draw % 7) - 3.0f;
  }
  return g;
}

TEST(PitFillingCell, FollowsTheNanRuleAndTheThreshold) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float h, threshold, height;
    bool marked;
  } cases[] = {
      {1.0f, 2.0f, 2.0f, true},
      {2.0f, 2.0f, 2.0f, true},
      {3.0f, 2.0f, 3.0f, false},
      {nan, 2.0f, nan, false},
      {2.0f, nan, 2.0f, false},
      {5.0f, float_max, float_max, true},
      {infinity, float_max, infinity, false},
  };
  for (const auto& c : cases) {
    const flow::filled_cell got = flow::fill_pit(c.h, c.threshold);
    EXPECT_EQ(bits(got.height), bits(c.height)) << c.h << " at threshold " << c.threshold;
    EXPECT_EQ(got.marked, c.marked) << c.h << " at threshold " << c.threshold;
  }
}

TEST(PitFillingCell, OneCellGridHasNoNeighbour) {
  for (const float h : {-3.0f, 0.0f, 1e30f, float_max, infinity}) {
    const flow::filled_cell got = flow::fill_pit_at(&h, 1, 1, 0, 0);
    EXPECT_EQ(got.height, h == infinity ? infinity : float_max) << h;
    EXPECT_EQ(got.marked, h != infinity) << h;
  }
}

// A neighbour with a NaN height takes the second place until the next neighbour displaces it; a NaN threshold
// keeps the cell as it is.
TEST(PitFillingCell, NanNeighbourTakesSecondPlace) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float displaced[] = {nan, 0.0f, 3.0f}, kept[] = {3.0f, 0.0f, nan};
  const flow::filled_cell raised = flow::fill_pit_at(displaced, 1, 3, 0, 1);
  EXPECT_EQ(raised.height, 3.0f);
  EXPECT_TRUE(raised.marked);
  const flow::filled_cell held = flow::fill_pit_at(kept, 1, 3, 0, 1);
  EXPECT_EQ(held.height, 0.0f);
  EXPECT_FALSE(held.marked);
}

TEST_F(PitFilling, WorkedExampleOverThreePasses) {
  const grid heights = {5, 1, 6, 7, 0, 8, 2, 9, 4};
  const grid after[] = {{5, 5, 6, 7, 2, 8, 7, 9, 8}, {5, 5, 6, 7, 5, 8, 7, 9, 8}, {5, 5, 6, 7, 5, 8, 7, 9, 8}};
  const grid marks[] = {{0, 1, 0, 0, 1, 0, 1, 0, 1}, {1, 1, 0, 0, 1, 0, 1, 0, 1}, {1, 1, 0, 0, 1, 0, 1, 0, 1}};
  for (const form how : {form::single, form::single_without_mask, form::batched})
    for (int passes = 1; passes <= 3; ++passes) {
      SCOPED_TRACE(std::to_string(passes) + " passes, form " + std::to_string(static_cast<int>(how)));
      const pass_result got = run(cpu_queue, {3, 3}, heights, grid(9, 0.0f), passes, how);
      EXPECT_EQ(got.heights, after[passes - 1]);
      EXPECT_EQ(got.marks, how == form::single_without_mask ? grid(9, 0.0f) : marks[passes - 1]);
    }
}

// In a grid of one row or one column every cell takes the largest of itself and its neighbours; the cells at
// or below it are marked.
TEST_F(PitFilling, SingleRowOrColumnSpreadsItsMaximum) {
  const grid heights = {3, 1, 4, 1, 5};
  const grid after[] = {{3, 4, 4, 5, 5}, {4, 4, 5, 5, 5}};
  const grid marks[] = {{0, 1, 0, 1, 0}, {1, 1, 1, 1, 1}};
  for (const shape s : {shape{1, 5}, shape{5, 1}})
    for (int passes = 1; passes <= 2; ++passes) {
      const pass_result got = run(cpu_queue, s, heights, grid(5, 0.0f), passes, form::single);
      EXPECT_EQ(got.heights, after[passes - 1]) << s.rows << " x " << s.columns << ", " << passes << " passes";
      EXPECT_EQ(got.marks, marks[passes - 1]);
    }
}

// One pass against the direct computation, on grids with ties, on the host and on a simulated device. A mask
// that starts at 0.5 keeps it where the pass marks nothing; scratch ends equal to the heights.
TEST_F(PitFilling, PassAgreesWithTheDirectComputation) {
  const shape shapes[] = {{1, 1}, {1, 2}, {2, 1}, {1, 9}, {9, 1}, {2, 2}, {3, 3}, {5, 3}, {17, 33}, {40, 67}};
  for (sycl::queue* queue : {&cpu_queue, &gpu_queue})
    for (const shape s : shapes) {
      SCOPED_TRACE(std::to_string(s.rows) + " x " + std::to_string(s.columns) +
                   (queue == &gpu_queue ? " on a simulated device" : ""));
      const std::size_t cells = static_cast<std::size_t>(s.rows) * s.columns;
      const grid heights = tied_heights(cells, cells);
      const pass_result got = run(*queue, s, heights, grid(cells, 0.5f), 1, form::single);
      grid expected_heights(cells), expected_marks(cells);
      for (int r = 0; r < s.rows; ++r)
        for (int c = 0; c < s.columns; ++c) {
          const flow::filled_cell cell = direct_pass(heights, s, r, c);
          expected_heights[r * s.columns + c] = cell.height;
          expected_marks[r * s.columns + c] = cell.marked ? 1.0f : 0.5f;
        }
      EXPECT_TRUE(same_bits(got.heights, expected_heights, s.columns));
      EXPECT_TRUE(same_bits(got.marks, expected_marks, s.columns));
      EXPECT_TRUE(same_bits(got.scratch, got.heights, s.columns));
    }
}

// Over several passes no cell is lowered, no value arises that was not in the grid before, and a mark stays.
TEST_F(PitFilling, PassesNeverLowerNorInventNorUnmark) {
  const shape s{23, 31};
  const std::size_t cells = static_cast<std::size_t>(s.rows) * s.columns;
  grid heights = tied_heights(cells, 5), marks(cells, 0.5f);
  for (int pass = 0; pass < 6; ++pass) {
    const pass_result got = run(cpu_queue, s, heights, marks, 1, form::single);
    for (std::size_t i = 0; i < cells; ++i) {
      ASSERT_GE(got.heights[i], heights[i]) << "pass " << pass << ", cell " << i;
      ASSERT_NE(std::find(heights.begin(), heights.end(), got.heights[i]), heights.end()) << "cell " << i;
      if (marks[i] == 1.0f) ASSERT_EQ(got.marks[i], 1.0f) << "pass " << pass << ", cell " << i;
    }
    heights = got.heights;
    marks = got.marks;
  }
}

// The batched passes and the passes without a mask give the bits of the single passes, marks included, for odd
// and even counts.
TEST_F(PitFilling, BatchedAndMasklessPassesMatchSinglePasses) {
  const shape shapes[] = {{1, 7}, {6, 1}, {19, 26}, {64, 33}};
  for (const shape s : shapes)
    for (const int passes : {1, 2, 3, 6, 20}) {
      SCOPED_TRACE(std::to_string(s.rows) + " x " + std::to_string(s.columns) + ", " + std::to_string(passes) +
                   " passes");
      const std::size_t cells = static_cast<std::size_t>(s.rows) * s.columns;
      const grid heights = tied_heights(cells, cells + passes);
      const pass_result single = run(cpu_queue, s, heights, grid(cells, 0.5f), passes, form::single);
      const pass_result batched = run(cpu_queue, s, heights, grid(cells, 0.5f), passes, form::batched);
      const pass_result maskless = run(cpu_queue, s, heights, grid(cells, 0.5f), passes, form::single_without_mask);
      EXPECT_TRUE(same_bits(batched.heights, single.heights, s.columns));
      EXPECT_TRUE(same_bits(batched.marks, single.marks, s.columns));
      EXPECT_TRUE(same_bits(maskless.heights, single.heights, s.columns));
      EXPECT_TRUE(same_bits(maskless.marks, grid(cells, 0.5f), s.columns));
      if (passes % 2 == 1) EXPECT_TRUE(same_bits(batched.scratch, batched.heights, s.columns));
    }
}

}  // namespace

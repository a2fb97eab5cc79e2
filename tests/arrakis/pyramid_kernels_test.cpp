// The dune level's pyramid kernels: the upsampling sum in its written order, the detail and takeover kernels,
// and the merge of a coarser level in each of its cases and over whole grids of odd sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

#include <sycl/sycl.hpp>

#include "arrakis/pyramid_kernels.hpp"
#include "tests/support/frame_fixture.hpp"

namespace arrakis {
namespace {

using grid = std::vector<float>;

// The written sum, (9 own + 3 (horizontal + vertical)) + diagonal, with the neighbours clamped.
float direct_sum(const grid& g, std::size_t rows, std::size_t columns, std::size_t y, std::size_t x) {
  // For an even fine index this gives the coarse cell before, fine / 2 − 1. For an odd index it
  // gives the cell after, fine / 2 + 1. The result is clamped to [0, count − 1], so fine 0 gives
  // −1, clamped to 0, and fine 5 gives 3.
  const auto neighbour = [](std::size_t fine, std::size_t count) {
    const long n = static_cast<long>(fine / 2) + 2 * static_cast<long>(fine % 2) - 1;
    return static_cast<std::size_t>(std::min(std::max(n, 0L), static_cast<long>(count) - 1));
  };
  const std::size_t cx = x / 2, cy = y / 2, nx = neighbour(x, columns), ny = neighbour(y, rows);
  const auto at = [&](std::size_t r, std::size_t c) { return g[r * columns + c]; };
  // The weights add to 16, so scaling by 1/16 averages the four coarse cells. The parentheses fix
  // the order of the float additions, and the kernels are compared with this order bit for bit.
  return (9.0f * at(cy, cx) + 3.0f * (at(cy, nx) + at(ny, cx))) + at(ny, nx);
}

// The seed fixes the values, so each test sees the same grid on every run.
grid random_grid(std::size_t cells, unsigned seed, float low, float high) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> values(low, high);
  grid g(cells);
  for (float& v : g) v = values(random);
  return g;
}

// Each side is (n + 1) / 2, so 5 rows give 3 and 8 columns give 4, and a single cell stays one
// cell.
TEST(DunePyramid, TheCoarseSizeIsHalfRoundedUp) {
  EXPECT_EQ(coarse_size_of({5, 8}), sycl::range<2>(3, 4));
  EXPECT_EQ(coarse_size_of({1, 1}), sycl::range<2>(1, 1));
}

// Each row's name says which branch it reaches. fine_c and fine_a are worked by hand from a, c, d
// and the limit; for example, with c not positive, c passes through as −0.5 and a becomes 1 +
// 0.25.
TEST(DunePyramid, TheMergeTakesEachOfItsCases) {
  const struct {
    const char* name;
    float a, sum_b, c, d, limit;
    float fine_c, fine_a;
  } cases[] = {
      {"c not positive", 1.0f, 16.0f, -0.5f, 0.25f, 1.0f, -0.5f, 1.25f},
      {"c above d, limit at least 0.625 c: u = 1", 1.0f, 16.0f, 1.0f, 0.5f, 0.625f, 1.0f, 1.5f},
      {"c above d, c at least 8 limit: u = 0", 1.0f, 16.0f, 2.0f, 0.5f, 0.25f, 1.5f, 1.0f},
      {"c at most d, 2 b at most the limit", 1.0f, 8.0f, 0.5f, 2.0f, 1.0f, 0.0f, 2.5f},
      {"c at most d, 2 b above the limit", 1.0f, 64.0f, 0.5f, 2.0f, 1.0f, 0.0f, 1.1875f},
      {"no limit, b not positive: 0 / 0 counts as 1", 1.0f, -16.0f, 0.5f, 2.0f, 0.0f, 0.0f, 2.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const merged_cell merged = merge_cell(c.a, c.sum_b, c.c, c.d, c.limit);
    EXPECT_FLOAT_EQ(merged.c, c.fine_c);
    EXPECT_FLOAT_EQ(merged.a, c.fine_a);
    // b is always the upsampled sum scaled by 1/16, for example 16 → 1 and 64 → 4, whatever branch
    // the merge takes.
    EXPECT_EQ(merged.b, c.sum_b * 0.0625f);
  }
}

class DunePyramidKernels : public test_support::frame_fixture {
 protected:
  sycl::queue queue = test_support::library_queue();
  // The odd fine sizes have coarse sizes rounded up (7 → 4, 9 → 5), so the last odd fine index
  // reaches the last coarse cell without leaving the grid.
  static constexpr std::size_t rows = 7, columns = 9, coarse_rows = 4, coarse_columns = 5;
  static constexpr std::size_t cells = rows * columns, coarse_cells = coarse_rows * coarse_columns;
};

TEST_F(DunePyramidKernels, TheDetailIsTheFineGridLessTheUpsampledCoarseOne) {
  const grid fine = random_grid(cells, 1, -2.0f, 2.0f), coarse = random_grid(coarse_cells, 2, -2.0f, 2.0f);
  // Filled with 7 so that any cell the kernel fails to write shows up as a mismatch.
  grid detail(cells, 7.0f), cleared(cells, 7.0f);
  launch_level_detail(queue, {rows, columns}, detail.data(), fine.data(), coarse.data(), {coarse_rows, coarse_columns},
                      cleared.data());
  queue.wait();
  for (std::size_t y = 0; y < rows; ++y)
    for (std::size_t x = 0; x < columns; ++x) {
      const std::size_t i = y * columns + x;
      // Exact equality holds because direct_sum adds in the same written order as the kernel.
      EXPECT_EQ(detail[i], fine[i] - direct_sum(coarse, coarse_rows, coarse_columns, y, x) * 0.0625f) << i;
      EXPECT_EQ(cleared[i], 0.0f);
    }
  // At (0, 0) both neighbours clamp to coarse[0], so the sum is 16 × coarse[0] and the scaled
  // value is coarse[0] itself.
  EXPECT_EQ(detail[0], fine[0] - coarse[0]);  // both neighbours of the first cell clamp to it
}

TEST_F(DunePyramidKernels, AConstantCoarseGridUpsamplesToItself) {
  const grid fine = random_grid(cells, 3, -2.0f, 2.0f), coarse(coarse_cells, 0.3f);
  grid detail(cells), cleared(cells);
  launch_level_detail(queue, {rows, columns}, detail.data(), fine.data(), coarse.data(), {coarse_rows, coarse_columns},
                      cleared.data());
  queue.wait();
  // 16 × 0.3 × 1/16 need not round back to 0.3 exactly, so this check allows float rounding rather
  // than bits.
  for (std::size_t i = 0; i < cells; ++i) EXPECT_FLOAT_EQ(detail[i], fine[i] - 0.3f);
}

TEST_F(DunePyramidKernels, TheTakeoverMovesTheSourceAndClearsTheRest) {
  const grid original = random_grid(cells, 4, -2.0f, 2.0f);
  // Every output starts at 7, so the expected zeros can only come from the kernel's writes.
  grid target(cells, 7.0f), source = original, z1(cells, 7.0f), z2(cells, 7.0f), z3(cells, 7.0f);
  launch_level_takeover(queue, {rows, columns}, target.data(), source.data(), z1.data(), z2.data(), z3.data());
  queue.wait();
  EXPECT_EQ(target, original);
  for (const grid* cleared : {&source, &z1, &z2, &z3}) EXPECT_EQ(*cleared, grid(cells, 0.0f));
}

TEST_F(DunePyramidKernels, TheReconstructionMergesEveryFineCell) {
  const grid a = random_grid(coarse_cells, 5, -1.0f, 1.0f), b = random_grid(coarse_cells, 6, -1.0f, 1.0f),
             c = random_grid(coarse_cells, 7, -1.0f, 1.0f), d = random_grid(cells, 8, -1.0f, 1.0f);
  grid fine_a(cells), fine_b(cells), fine_c(cells);
  constexpr float limit = 0.2f;
  launch_reconstruct(queue, {rows, columns}, {coarse_rows, coarse_columns},
                     {a.data(), b.data(), d.data(), c.data(), fine_c.data(), fine_a.data(), fine_b.data()}, limit);
  queue.wait();
  for (std::size_t y = 0; y < rows; ++y)
    for (std::size_t x = 0; x < columns; ++x) {
      const std::size_t i = y * columns + x;
      const auto up = [&](const grid& g) { return direct_sum(g, coarse_rows, coarse_columns, y, x); };
      // a and c are upsampled and scaled here, while b is passed as its raw sum because merge_cell
      // scales it itself. d is already fine, so it is read at i directly.
      const merged_cell expected = merge_cell(up(a) * 0.0625f, up(b), up(c) * 0.0625f, d[i], limit);
      EXPECT_EQ(fine_c[i], expected.c) << i;
      EXPECT_EQ(fine_a[i], expected.a) << i;
      EXPECT_EQ(fine_b[i], expected.b) << i;
    }
}

}  // namespace
}  // namespace arrakis

// Avalanche sub-steps: the shed of known neighbourhoods, the neighbours counted at the borders, conservation and
// the direction of every move on random terrains, and the two kernels agreeing with a direct scatter.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include <sycl/sycl.hpp>

#include "arrakis/avalanche.hpp"
#include "arrakis/avalanche_launch.hpp"
#include "arrakis/avalanche_tile.hpp"
#include "scatter_reference.hpp"
#include "tests/support/frame_fixture.hpp"

namespace arrakis {
namespace {

// A row-major grid: cell (x, y) sits at index y * columns + x in both height and sand, and both
// hold columns * rows values.
struct grid {
  std::int32_t columns, rows;
  std::vector<float> height, sand;
};

// The moves of cell (x, y) by target offset, summed in the order they are made.
std::map<std::int64_t, float> moves_of(const grid& g, std::int64_t x, std::int64_t y, avalanche_rule rule) {
  // Keyed by target index, so several additions to the same cell merge into one sum and the cell's
  // own entry is easy to find.
  std::map<std::int64_t, float> moves;
  scatter_avalanche(avalanche_cell<>{g.height.data(), g.columns, g.rows, x, y}, g.sand.data(), rule,
                    [&](std::int64_t offset, float value) { moves[offset] += value; });
  return moves;
}

// A 3 x 3 grid whose centre has the given neighbour heights (row by row, centre skipped) and sand.
grid around_centre(float centre, std::vector<float> neighbours, float sand) {
  // Inserting at index 4 turns the eight neighbours into nine row-major heights with the centre at
  // (1, 1). The top neighbour is then index 1, the right one 5, the bottom one 7 and the
  // bottom-right diagonal 8.
  neighbours.insert(neighbours.begin() + 4, centre);
  std::vector<float> sands(9, 0.0f);
  sands[4] = sand;
  return {3, 3, neighbours, sands};
}

// Compares raw bits, not a tolerance, so any change to how stencils::diagonal_weight is written
// that rounds to a different float fails here.
TEST(DuneAvalanche, TheDiagonalFactorIsTheFloatNearest0_7071) {
  EXPECT_EQ(std::bit_cast<std::uint32_t>(stencils::diagonal_weight), 0x3F350481u);
}

// The default slide_weight must give exactly the same bits as slide_weight<true> for every
// threshold of zero or more, so either can be used without changing any result.
TEST(DuneAvalanche, TheWeightWithoutMaximaHasTheSameBitsForThresholdsOfZeroOrMore) {
  constexpr float infinity = std::numeric_limits<float>::infinity();
  std::mt19937 random(5);
  std::uniform_real_distribution<float> random_slopes(-3.0f, 3.0f);
  for (const float threshold : {0.0f, 1e-30f, 0.1f, 0.48234791f, 2.0f}) {
    // The threshold and the floats next to it, both zeros, and random slopes.
    std::vector<float> slopes = {threshold, std::nextafter(threshold, -infinity), std::nextafter(threshold, infinity),
                                 0.0f, -0.0f};
    // A fixed seed keeps the 2000 random slopes in (-3, 3) the same on every run, so a failure can
    // be repeated.
    for (int i = 0; i < 2000; ++i) slopes.push_back(random_slopes(random));
    for (const float slope : slopes)
      ASSERT_EQ(std::bit_cast<std::uint32_t>(slide_weight<true>(slope, threshold)),
                std::bit_cast<std::uint32_t>(slide_weight(slope, threshold)))
          << slope << " over " << threshold;
  }
}

// Each case fixes the centre's shed and what each lower neighbour gets. A single edge neighbour 1
// below sheds 0.48 with talus 0.1, but 0.25 under the final rule. Two neighbours 0.6 below split
// 0.4 evenly. A diagonal 1 below gives 0.35355, about half of the diagonal factor. Shedding is
// capped by little sand (0.125), and negative sand is passed on unchanged.
TEST(DuneAvalanche, KnownNeighbourhoodsShedWhatTheyShould) {
  constexpr float high = 5.0f;
  const struct {
    const char* name;
    grid g;
    avalanche_rule rule;
    float shed;
    std::map<std::int64_t, float> received;  // by offset in the 3 x 3 grid
  } cases[] = {
      {"one lower edge neighbour, talus 0.1",
       around_centre(1.0f, {high, high, high, high, 0.0f, high, high, high}, 2.0f),
       {0.1f, false},
       0.48f,
       {{5, 0.48f}}},
      {"one lower edge neighbour, final",
       around_centre(1.0f, {high, high, high, high, 0.0f, high, high, high}, 2.0f),
       {0.0f, true},
       0.25f,
       {{5, 0.25f}}},
      {"two equal lower neighbours",
       around_centre(1.0f, {high, 0.4f, high, high, high, high, 0.4f, high}, 2.0f),
       {0.0f, false},
       0.4f,
       {{1, 0.2f}, {7, 0.2f}}},
      {"a diagonal neighbour 1 below",
       around_centre(1.0f, {high, high, high, high, high, high, high, 0.0f}, 2.0f),
       {0.0f, false},
       0.35355f,
       {{8, 0.35355f}}},
      {"little sand",
       around_centre(1.0f, {high, high, high, high, 0.0f, high, high, high}, 0.125f),
       {0.1f, false},
       0.125f,
       {{5, 0.125f}}},
      {"no sand", around_centre(1.0f, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}, 0.0f), {0.0f, false}, 0.0f, {}},
      {"negative sand",
       around_centre(1.0f, {high, high, high, high, 0.0f, high, high, high}, -0.25f),
       {0.1f, false},
       -0.25f,
       {{5, -0.25f}}},
      {"flat", around_centre(1.0f, {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}, 2.0f), {0.0f, false}, 0.0f, {}},
      {"drops at most the threshold",
       around_centre(1.0f, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, 2.0f),
       {0.5f, false},
       0.0f,
       {}},
      {"diagonal drops within the threshold",
       around_centre(1.0f, {0.4f, high, 0.4f, high, high, 0.4f, high, 0.4f}, 2.0f),
       {0.5f, false},
       0.0f,
       {}},
  };
  // The centre cell is at (1, 1), the middle of the 3 x 3 grid made by around_centre.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto moves = moves_of(c.g, 1, 1, c.rule);
    // The centre's own entry is the negative of what it sheds, so it is negated before comparing.
    EXPECT_NEAR(-moves[4], c.shed, 2e-6f);
    // Only the neighbours' shares remain after this, so their count can be checked against the
    // table.
    moves.erase(4);
    std::erase_if(moves, [](const auto& move) { return move.second == 0.0f; });  // zero shares of a zero shed
    ASSERT_EQ(moves.size(), c.received.size());
    for (const auto& [offset, value] : c.received) EXPECT_NEAR(moves[offset], value, 2e-6f) << offset;
  }
}

// Both edge neighbours are 0.75 below (w). The centre sheds 2w / 3 = 0.5, and each neighbour gets
// w / 3 = 0.25.
TEST(DuneAvalanche, TwoEqualWeightsShedTwoThirdsOfOne) {
  const grid g = around_centre(1.0f, {5.0f, 0.25f, 5.0f, 5.0f, 5.0f, 5.0f, 0.25f, 5.0f}, 2.0f);
  const float w = 0.75f;
  auto moves = moves_of(g, 1, 1, {0.0f, false});
  EXPECT_FLOAT_EQ(-moves[4], 2.0f * w / 3.0f);
  EXPECT_FLOAT_EQ(moves[1], w / 3.0f);
  EXPECT_FLOAT_EQ(moves[7], w / 3.0f);
}

// A flat 4 x 4 grid checked at (2, 2) makes exactly one addition, to its own index 2 * 4 + 2 = 10,
// and it is the bits of -0.0f rather than +0.0f. The centre's own entry therefore exists even when
// nothing moves.
TEST(DuneAvalanche, TheFlatGridAddsMinusZeroToItsOwnCellOnly) {
  const grid g{4, 4, std::vector<float>(16, 2.0f), std::vector<float>(16, 1.0f)};
  std::vector<std::pair<std::int64_t, float>> additions;
  scatter_avalanche(avalanche_cell<>{g.height.data(), 4, 4, 2, 2}, g.sand.data(), {0.0f, false},
                    [&](std::int64_t offset, float value) { additions.emplace_back(offset, value); });
  ASSERT_EQ(additions.size(), 1u);
  EXPECT_EQ(additions[0].first, 10);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(additions[0].second), 0x80000000u);
}

// The counts are 3 at a corner, 5 on an edge and 8 inside a 5 x 4 grid. A cell in a one-row grid
// has 2, the end of a one-column grid has 1, and a 1 x 1 grid has none.
TEST(DuneAvalanche, CornersBordersAndThinGridsCountOnlyTheNeighboursInside) {
  const struct {
    std::int32_t columns, rows;
    std::int64_t x, y;
    std::size_t neighbours;
  } cases[] = {{5, 4, 0, 0, 3}, {5, 4, 4, 3, 3}, {5, 4, 2, 0, 5}, {5, 4, 0, 2, 5},
               {5, 4, 2, 2, 8}, {5, 1, 2, 0, 2}, {1, 5, 0, 0, 1}, {1, 1, 0, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.columns << " x " << c.rows << " at " << c.x << ", " << c.y);
    const std::size_t count = static_cast<std::size_t>(c.columns) * c.rows;
    grid g{c.columns, c.rows, std::vector<float>(count, 0.0f), std::vector<float>(count, 10.0f)};
    // All other cells are 0 high with 10 sand. With a drop of 3 over a talus of 0.1, every
    // neighbour inside the grid receives a share.
    g.height[c.y * c.columns + c.x] = 3.0f;  // the peak: every neighbour inside is lower
    auto moves = moves_of(g, c.x, c.y, {0.1f, false});
    float total = 0.0f;
    for (const auto& [offset, value] : moves) total += value;
    EXPECT_NEAR(total, 0.0f, 1e-6f);
    // The minus one discounts the cell's own entry, which is always present, as the flat-grid test
    // shows.
    EXPECT_EQ(moves.size() - 1, c.neighbours);
  }
}

// Sand is drawn from (-0.1, 1), so some cells start with negative sand. The product is widened to
// 64 bits before the loop bound is computed.
grid random_grid(std::int32_t columns, std::int32_t rows, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> heights(0.0f, 4.0f), sands(-0.1f, 1.0f);
  grid g{columns, rows, {}, {}};
  for (std::int64_t i = 0; i < std::int64_t{columns} * rows; ++i) {
    g.height.push_back(heights(random));
    g.sand.push_back(sands(random));
  }
  return g;
}

// Covers a positive talus, the final rule with zero talus, and a negative talus.
constexpr avalanche_rule rules[] = {{0.5f, false}, {0.0f, true}, {-0.25f, false}};

// Checks every cell of a random 13 x 9 grid under each rule.
TEST(DuneAvalanche, EveryCellsMovesSumToZeroAndGoOnlyToNeighboursMoreThanTheThresholdLower) {
  const grid g = random_grid(13, 9, 7);
  for (const avalanche_rule rule : rules) {
    for (std::int64_t y = 0; y < g.rows; ++y)
      for (std::int64_t x = 0; x < g.columns; ++x) {
        const auto moves = moves_of(g, x, y, rule);
        double total = 0.0;
        for (const auto& [offset, value] : moves) {
          total += value;
          // Below zero every neighbour weighs at least -0.4 threshold, uphill ones included.
          if (offset == y * g.columns + x || value == 0.0f || rule.threshold < 0.0f) continue;
          // Target offsets are absolute grid indices, so they split back into column and row.
          const std::int64_t nx = offset % g.columns, ny = offset / g.columns;
          ASSERT_LE(std::abs(nx - x), 1);
          ASSERT_LE(std::abs(ny - y), 1);
          const float drop = g.height[y * g.columns + x] - g.height[offset];
          // A diagonal drop is scaled by 0.7071 before it is compared. For example, a diagonal 0.8
          // below gives about 0.566, which passes a talus of 0.5.
          EXPECT_GT(nx != x && ny != y ? drop * 0.7071f : drop, rule.threshold);
        }
        // Each cell's moves must balance within 1e-6. The sum is taken in double so that float
        // rounding in the accumulation does not hide an imbalance.
        EXPECT_NEAR(total, 0.0, 1e-6);
      }
  }
}

// sand + every move, and height = sand + bedrock, cell by cell as the scatter and apply_sand_delta make them.
void scattered_step(const grid& g, const std::vector<float>& bedrock, avalanche_rule rule, std::vector<float>& sand,
                    std::vector<float>& height) {
  // Every cell reads the unchanged g.height and g.sand, and only delta accumulates. Each cell's
  // moves therefore depend on the start of the step, not on moves already made by other cells.
  std::vector<float> delta(g.sand.size(), 0.0f);
  for (std::int64_t y = 0; y < g.rows; ++y)
    for (std::int64_t x = 0; x < g.columns; ++x)
      scatter_avalanche(avalanche_cell<>{g.height.data(), g.columns, g.rows, x, y}, g.sand.data(), rule,
                        [&](std::int64_t offset, float value) { delta[offset] += value; });
  sand.resize(delta.size());
  height.resize(delta.size());
  for (std::size_t i = 0; i < delta.size(); ++i) {
    sand[i] = g.sand[i] + delta[i];
    // The height is rebuilt from the new sand, so it follows height = sand + bedrock.
    height[i] = sand[i] + bedrock[i];
  }
}

class DuneAvalancheKernels : public test_support::frame_fixture {};

TEST_F(DuneAvalancheKernels, TheGatheredSubstepAgreesWithTheScatterAndItsApplication) {
  sycl::queue queue = test_support::library_queue();
  // Thin and small grids, and one of three by three tiles whose middle tile reads no cell near an edge.
  constexpr auto columns = static_cast<std::int32_t>(3 * tile_columns + 5);
  constexpr auto rows = static_cast<std::int32_t>(3 * tile_rows + 3);
  const struct {
    std::int32_t columns, rows;
  } sizes[] = {{1, 1}, {7, 1}, {1, 6}, {2, 2}, {64, 8}, {65, 9}, {130, 17}, {200, 31}, {columns, rows}};
  // Stops the test if the chosen size has no inner tile, rather than letting the largest grid
  // quietly test only edge tiles.
  ASSERT_TRUE(tile_is_inner({nullptr, nullptr, nullptr, nullptr, nullptr, columns, rows}, tile_rows, tile_columns));
  for (const auto& size : sizes)
    for (const avalanche_rule rule : rules) {
      SCOPED_TRACE(::testing::Message() << size.columns << " x " << size.rows << ", threshold " << rule.threshold);
      grid g = random_grid(size.columns, size.rows, 11);
      std::vector<float> bedrock(g.height.size());
      // Bedrock is derived so that the random height equals bedrock plus sand at the start.
      for (std::size_t i = 0; i < bedrock.size(); ++i) bedrock[i] = g.height[i] - g.sand[i];
      std::vector<float> expected_sand, expected_height;
      scattered_step(g, bedrock, rule, expected_sand, expected_height);
      // Filled with -1 so that any cell the kernel never writes shows up as a mismatch.
      std::vector<float> sand(g.sand.size(), -1.0f), height(g.sand.size(), -1.0f);
      launch_avalanche_applied(queue, g.columns, g.rows, g.height.data(), g.sand.data(), bedrock.data(), height.data(),
                               sand.data(), rule);
      // The kernel writes host vectors, so the queue must finish before they are read.
      queue.wait();
      for (std::size_t i = 0; i < sand.size(); ++i) {
        ASSERT_NEAR(sand[i], expected_sand[i], 4e-6f) << i;
        // The height tolerance is double the sand tolerance because adding bedrock adds a second
        // rounding.
        ASSERT_NEAR(height[i], expected_height[i], 8e-6f) << i;
      }
    }
}

TEST_F(DuneAvalancheKernels, TheScatterKernelAddsTheMovesOfEveryCell) {
  sycl::queue queue = test_support::library_queue();
  const grid g = random_grid(37, 23, 3);
  std::vector<float> expected(g.sand.size(), 0.0f);
  for (std::int64_t y = 0; y < g.rows; ++y)
    for (std::int64_t x = 0; x < g.columns; ++x)
      for (const auto& [offset, value] : moves_of(g, x, y, {0.1f, false})) expected[offset] += value;
  std::vector<float> delta(g.sand.size(), 0.0f);
  // Here rows comes after the delta pointer, unlike launch_avalanche_applied, which takes columns
  // and rows first.
  launch_avalanche(queue, g.columns, g.height.data(), g.sand.data(), delta.data(), g.rows, {0.1f, false});
  queue.wait();
  double total = 0.0;
  for (std::size_t i = 0; i < delta.size(); ++i) {
    EXPECT_NEAR(delta[i], expected[i], 4e-6f) << i;
    total += delta[i];
  }
  // The total over 37 x 23 cells allows 1e-4 because each cell's rounding adds up.
  EXPECT_NEAR(total, 0.0, 1e-4);
}

}  // namespace
}  // namespace arrakis

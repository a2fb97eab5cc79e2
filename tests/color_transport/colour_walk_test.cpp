// One colour walk, called without a queue: its deposits on grids with closed forms, its budget, stalls and random
// steps, and what its path depends on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "color_transport/colour_walk.hpp"
#include "flow/drainage.hpp"
#include "kernels/kernel_random.hpp"
#include "tests/color_transport/walk_recording.hpp"
#include "tests/support/terrains.hpp"

namespace color_transport {
namespace {

using namespace testing_walks;

// The default direction table of walk_inputs; tests that must control steering pass their own
// table.
const flow::direction_array shuffled_table = flow::direction_table(9);

// Walks without random directions, picking up every cell's colour (D = 0), with L = 16.
constexpr colour_walk_constants straight{5, 16.0f, 0.0f, true};

// Bundles a walk's grids by reference; a null length_factors passes no factors to colour_walk.
struct walk_inputs {
  const grid& heights;
  const colour_grids& colours;
  const grid* length_factors = nullptr;
  const flow::direction_array* table = &shuffled_table;
};

// Runs one walk from start with the given index and collects its deposits in order through
// deposit_recorder.
std::vector<deposit> walk(const walk_inputs& in, point start, std::uint32_t index,
                          const colour_walk_constants& constants) {
  std::vector<deposit> deposits;
  colour_walk(in.heights.walkable(), in.colours.channels(),
              in.length_factors ? in.length_factors->values.data() : nullptr, in.table->data(), start, index, constants,
              deposit_recorder{deposits});
  return deposits;
}

// Colours that record where they were picked up: channel 1 is the column, channel 2 the row and
// channel 3 a constant, so a deposit's c1 names the column its carried colour came from.
colour_grids by_column_row_and(const grid& g, float third) {
  return {make_grid(g.columns, g.rows, [](int c, int) { return float(c); }),
          make_grid(g.columns, g.rows, [](int, int r) { return float(r); }),
          make_grid(g.columns, g.rows, [=](int, int) { return third; })};
}

TEST(ColourWalk, ATurnWeighsThePreviousDirectionByPoint9TheDownhillOneByOneAndTheTableEntryByPoint7) {
  // The expected direction is 0.9·d − g/|g| + 0.7·r before normalising. In the second case, d =
  // (0, 1), g = (3, 4) and r = (1, 0) give (0.7 − 0.6, 0.9 − 0.8) = (0.1, 0.1).
  const struct {
    float dx, dy, gx, gy, rx, ry;
    double vx, vy;  // the new direction before its normalisation; NaN keeps the previous one
  } cases[] = {{1, 0, 0, -2, 0, 0, 0.9, 1.0},
               {0, 1, 3, 4, 1, 0, 0.1, 0.1},
               {0, -1, -1, 0, 0, 1, 1.0, -0.2},
               {1, 0, 0, -2, nan, 0, nan, nan}};
  for (const auto& c : cases) {
    const kernels::height_sample here{c.gx, c.gy, 0.0f};
    const float length = kernels::gradient_length(here);
    // Both orders steer copies of the same walker, and in these cases they must agree to within
    // 1e-6.
    walker last{5.5f, 5.5f, c.dx, c.dy}, first = last;
    last.steer<turn_order::table_entry_last>(here, length, {c.rx, c.ry});
    first.steer<turn_order::table_entry_first>(here, length, {c.rx, c.ry});
    const double v = std::hypot(c.vx, c.vy);
    // A NaN table entry keeps the previous direction; here the NaN expected vector turns into the
    // case's dx, dy.
    const double dx = std::isnan(v) ? c.dx : c.vx / v, dy = std::isnan(v) ? c.dy : c.vy / v;
    for (const walker& w : {last, first}) {
      EXPECT_NEAR(w.dx, dx, 1e-6) << c.dx << ", " << c.dy;
      EXPECT_NEAR(w.dy, dy, 1e-6) << c.dx << ", " << c.dy;
    }
  }
}

// The colour walk adds the table entry last, the single colour walk first: the sums round in that order.
TEST(ColourWalk, ATurnAddsItsTermsInTheWalksOrder) {
  // Values picked so that the two orders of addition round to different floats, which the last
  // check requires.
  const float dx = 0.3f, dy = 0.95393920f, gx = 0.1f, gy = -3.7f, rx = 0.98078528f, ry = 0.19509032f;
  const kernels::height_sample here{gx, gy, 0.0f};
  const float length = kernels::gradient_length(here);
  const auto normalised = [](float vx, float vy) {
    const float v = std::sqrt(vx * vx + vy * vy);
    return std::pair{vx / v, vy / v};
  };
  walker last{5.5f, 5.5f, dx, dy}, first = last;
  last.steer<turn_order::table_entry_last>(here, length, {rx, ry});
  first.steer<turn_order::table_entry_first>(here, length, {rx, ry});
  // Exact equality: the walker must add its terms in this very order, with the table entry last.
  EXPECT_EQ(std::pair(last.dx, last.dy),
            normalised(0.9f * dx - gx / length + 0.7f * rx, 0.9f * dy - gy / length + 0.7f * ry));
  EXPECT_EQ(std::pair(first.dx, first.dy),
            normalised(0.7f * rx + 0.9f * dx - gx / length, 0.7f * ry + 0.9f * dy - gy / length));
  EXPECT_NE(last.dx, first.dx) << "the two orders round apart here";
}

TEST(ColourWalk, DownAPlaneWithoutRandomDirectionsEveryCellGetsItsClosedFormSumsAndVisits) {
  // Walks run along the rows of a 40-column plane; the last row and column take no deposits.
  const grid heights = plane(40, 6);
  const colour_grids colours = by_column_row_and(heights, 0.25f);
  // Each walk runs along its row for 15 deposits unless the border comes first; it picks up the colour of every
  // cell it stands on, so a deposit after the first carries the column before. A negative transport amount acts as
  // 0.
  for (const float transport_amount : {0.0f, -0.5f}) {
    colour_walk_constants constants = straight;
    constants.resample_distance = resample_distance(static_cast<float>(heights.rows), transport_amount);
    accumulators sums(heights);
    const std::vector<point> points = cell_centres_and_outsiders(heights);
    for (std::uint32_t i = 0; i < points.size(); ++i)
      sums.add(heights, walk({heights, colours}, points[i], i, constants));
    for (std::int32_t r = 0; r < heights.rows; ++r)
      for (std::int32_t c = 0; c < heights.columns; ++c) {
        SCOPED_TRACE(testing::Message() << "transport " << transport_amount << ", cell " << r << ", " << c);
        const std::size_t cell = static_cast<std::size_t>(r) * heights.columns + c;
        // Cell c is reached by the walks starting in columns max(0, c − 14) to c. Its own walk
        // brings colour c and each of the others brings c − 1, so column 20 gets 15 visits and
        // sum1 = 20 + 14·19 = 286.
        const bool walkable = r < heights.rows - 1 && c < heights.columns - 1;
        const float visits = walkable ? float(std::min(c, 14) + 1) : 0.0f;
        EXPECT_EQ(sums.visits[cell], visits);
        EXPECT_EQ(sums.sum1[cell], walkable ? float(c + std::min(c, 14) * (c - 1)) : 0.0f);
        EXPECT_EQ(sums.sum2[cell], float(r) * visits);
        EXPECT_EQ(sums.sum3[cell], 0.25f * visits);
      }
  }
}

TEST(ColourWalk, TheWalkLengthValueScalesTheBudgetAndOneOfZeroOrLessGivesOneDepositAndNaNNoLimit) {
  const grid heights = plane(40, 6);
  const colour_grids colours = by_column_row_and(heights, 1.0f);
  // With L = 16, a positive factor f gives 16·f − 1 deposits in these cases: 0.25 gives columns 2
  // to 4, 1 gives 2 to 16 and 2 gives 2 to 32. NaN sets no limit, so the walk stops only at column
  // 38, the last walkable one.
  const struct {
    float factor;
    std::size_t last_column;  // from column 2
  } cases[] = {{0.0f, 2},  {-2.0f, 2}, {-std::numeric_limits<float>::infinity(), 2}, {0.25f, 4}, {1.0f, 16},
               {2.0f, 32}, {nan, 38}};
  for (const auto& c : cases) {
    const grid factors = filled(heights, c.factor);
    EXPECT_EQ(columns_of(walk({heights, colours, &factors}, {2.5f, 2.5f}, 0, straight)), column_range(2, c.last_column))
        << "factor " << c.factor;
  }
  // Random directions and pick-ups change nothing of the single deposit.
  const grid hills{41, 23, test_support::noisy_hills(41, 23, 3)};
  const colour_grids hill_colours = by_column_row_and(hills, 1.0f);
  // A factor of zero everywhere: each walk must deposit at its start cell alone, however it would
  // have wandered.
  const grid zero = filled(hills, 0.0f);
  const colour_walk_constants wandering{5, 16.0f, 3.0f, false};
  expect_start_cells_alone(cell_centres_and_outsiders(hills), [&](point p, std::uint32_t i) {
    return walk({hills, hill_colours, &zero}, p, i, wandering);
  });
}

TEST(ColourWalk, MoreThanTheStallLimitOfStepsThatDoNotDescendEndTheWalkAndStallsAddUpOverTheWalk) {
  const grid heights = descent_with_two_flats(5);
  const colour_grids colours = by_column_row_and(heights, 1.0f);
  // A factor of 10 puts the budget far past column 26, so only stalls end these walks.
  const grid factors = filled(heights, 10.0f);
  // L = 16 allows 4 stalls (trunc(3.2) is below the least limit) and L = 30 allows 6: the fifth or seventh ends the
  // walk, counting the two of the first flat.
  for (const auto& [walk_length, last_column] :
       {std::pair{16.0f, std::size_t{24}}, std::pair{30.0f, std::size_t{26}}}) {
    colour_walk_constants constants = straight;
    constants.walk_length = walk_length;
    EXPECT_EQ(columns_of(walk({heights, colours, &factors}, {2.5f, 2.5f}, 0, constants)), column_range(2, last_column))
        << "L " << walk_length;
  }
}

TEST(ColourWalk, TheResampleDistanceAgreesWithItsFormulaInDoubles) {
  const struct {
    float rows, transport_amount;
  } cases[] = {{512, 0.0f}, {512, 1.0f}, {100, 1.0f}, {512, -1.0f}, {512, 0.5f}, {512, 0.95f}, {512, 0.96f}, {7, 2.0f}};
  for (const auto& c : cases) {
    const double a = c.transport_amount, rows = c.rows;
    // The quadratic term starts at the float 0.95 converted to double, so 0.95 itself adds nothing
    // and 0.96 adds about (0.96 − 0.95)²·400·rows.
    const double quadratic = a < double(0.95f) ? 0.0 : (a - double(0.95f)) * (a - double(0.95f)) * 400.0 * rows;
    const double expected = rows * double(0.006783655f) * std::expm1(5.0 * a) + quadratic;
    EXPECT_NEAR(resample_distance(c.rows, c.transport_amount), expected, 1e-5 * std::abs(expected))
        << c.rows << " rows, transport " << c.transport_amount;
  }
  EXPECT_EQ(resample_distance(1024.0f, 0.0f), 0.0f);
  // At 1024 rows and a transport amount of 1, the quadratic adds 0.05²·400·1024 = 1024 and the
  // exponential term supplies about the other 1024.
  EXPECT_NEAR(resample_distance(1024.0f, 1.0f), 2048.0f, 0.01f);
}

TEST(ColourWalk, WithoutRandomDirectionsTheTableIsNeverRead) {
  const grid hills{41, 23, test_support::noisy_hills(41, 23, 4)};
  const colour_grids colours = by_column_row_and(hills, 1.0f);
  flow::direction_array upward, not_a_number;
  // Two tables that would steer every walk off its course: one all upward, one all NaN.
  upward.fill({0.0f, 10.0f});
  not_a_number.fill({nan, nan});
  const std::vector<point> points = cell_centres_and_outsiders(hills);
  for (const bool no_random_directions : {true, false}) {
    const colour_walk_constants constants{11, 30.0f, 4.0f, no_random_directions};
    std::size_t differing = 0;
    for (std::uint32_t i = 0; i < points.size(); ++i) {
      const std::vector<deposit> shuffled = walk({hills, colours}, points[i], i, constants);
      for (const flow::direction_array* table : {&upward, &not_a_number})
        differing += walk({hills, colours, nullptr, table}, points[i], i, constants) != shuffled;
    }
    // Without random directions no walk changes with the table; with them, more than half of the
    // walks must differ.
    if (no_random_directions)
      EXPECT_EQ(differing, 0u);
    else
      EXPECT_GT(differing, points.size() / 2) << "with random directions the table steers";
  }
}

TEST(ColourWalk, EverySumOverItsVisitsLiesInItsChannelsRangeAndTheLastRowAndColumnStayEmpty) {
  const grid hills{41, 23, test_support::noisy_hills(41, 23, 3)};
  const colour_grids colours{{41, 23, test_support::noisy_mask(41, 23, 1)},
                             {41, 23, test_support::irregular_values(41 * 23, 2)},
                             filled(hills, -3.0f)};
  // Length factors from 0 to 2 in steps of 0.5, so some walks make a single deposit and others run
  // long.
  const grid factors = make_grid(41, 23, [](int c, int r) { return float((c + r) % 5) * 0.5f; });
  const std::vector<point> points = flow::scatter_seed_points(41, 23, 6, nullptr);
  for (const float transport_amount : {0.0f, 0.4f, 1.0f})
    for (const bool no_random_directions : {false, true}) {
      SCOPED_TRACE(testing::Message() << "transport " << transport_amount << ", fixed " << no_random_directions);
      const colour_walk_constants constants{3, 24.0f, resample_distance(23.0f, transport_amount), no_random_directions};
      accumulators sums(hills);
      for (std::uint32_t i = 0; i < points.size(); ++i)
        sums.add(hills, walk({hills, colours, &factors}, points[i], i, constants));
      float total = 0.0f;
      for (std::int32_t r = 0; r < hills.rows; ++r)
        for (std::int32_t c = 0; c < hills.columns; ++c) {
          const std::size_t cell = static_cast<std::size_t>(r) * hills.columns + c;
          const float visits = sums.visits[cell];
          total += visits;
          if (r == hills.rows - 1 || c == hills.columns - 1) EXPECT_EQ(visits, 0.0f) << r << ", " << c;
          // Each deposit carries colour taken from the grids, so the mean of a cell's deposits
          // must lie in its channel's range. The slack is relative to that channel's largest
          // magnitude.
          if (visits == 0.0f) continue;
          const float sums_of_cell[] = {sums.sum1[cell], sums.sum2[cell], sums.sum3[cell]};
          const grid* channels[] = {&colours.first, &colours.second, &colours.third};
          for (int k = 0; k < 3; ++k) {
            const auto [low, high] = std::minmax_element(channels[k]->values.begin(), channels[k]->values.end());
            const float slack = 1e-5f * std::max(std::abs(*low), std::abs(*high));
            EXPECT_GE(sums_of_cell[k] / visits, *low - slack) << "channel " << k + 1 << " at " << r << ", " << c;
            EXPECT_LE(sums_of_cell[k] / visits, *high + slack) << "channel " << k + 1 << " at " << r << ", " << c;
          }
        }
      // More than three deposits per walk on average, so the range checks cover more than the
      // start cells.
      EXPECT_GT(total, 3.0f * static_cast<float>(points.size()));
    }
}

// The random state as a walk's first move leaves it: two steps at the start, one for a pick-up at step 0 and one for
// the move.
std::uint32_t state_after_first_move(std::uint32_t seed_plus_index, bool picks_up) {
  std::uint32_t state = kernel_random::start_state(seed_plus_index);
  // Two advances for the start, a third for a pick-up at step 0 when there is one, and one for the
  // first move.
  for (int step = 0; step < (picks_up ? 4 : 3); ++step) kernel_random::advance(state);
  return state;
}

TEST(ColourWalk, TheStateStepsTwiceAtTheStartOncePerPickUpAndOncePerMoveAndTheTableEntryIsReadAfterTheMovesStep) {
  // Down a plane along the rows; the one entry pointing to the next row is the one the second move must take, all
  // others point to the row before.
  const grid heights = plane(30, 30);
  const colour_grids colours = by_column_row_and(heights, 1.0f);
  // With L = 16, a factor of 0.25 gives 3 deposits: at the start, after the first move and after
  // the second.
  const grid quarter = filled(heights, 0.25f);  // a budget of 3 deposits
  for (const float distance : {0.0f, 1e30f})    // a pick-up at step 0 or not
    for (std::uint32_t index = 0; index < 64; ++index) {
      // The first pick-up lies at distance times the value of the state after the two start
      // advances. A value above 0 times 1e30 puts it past step 0, while a distance of 0 picks up
      // at step 0.
      std::uint32_t start = kernel_random::start_state(77 + index);
      kernel_random::advance(start);
      kernel_random::advance(start);
      ASSERT_GT(kernel_random::value(start), 0.0f) << "a distance of 1e30 must put the first pick-up beyond step 0";
      flow::direction_array table;
      table.fill({0.0f, -10.0f});
      // Only the entry indexed by the low five bits of the state after the first move points to
      // the next row, so the third deposit lands in row 16 only if the second move reads exactly
      // that state.
      table[kernel_random::raw_value(state_after_first_move(77 + index, distance == 0.0f)) & 31u] = {0.0f, 10.0f};
      const std::vector<deposit> deposits =
          walk({heights, colours, &quarter, &table}, {10.5f, 15.5f}, index, {77, 16.0f, distance, false});
      ASSERT_EQ(deposits.size(), 3u);
      // The start (10.5, 15.5) lies in column 10, row 15; a third deposit at row 16, column 11
      // shows that the second move took the planted entry.
      EXPECT_EQ(deposits[2].row, 16u) << "index " << index << ", distance " << distance;
      EXPECT_EQ(deposits[2].column, 11u);
    }
}

TEST(ColourWalk, PickUpsFallWhereTheDrawsAfterEachStepPutThem) {
  // Straight along a row, so a slow model of the random state alone gives the colour of every deposit.
  const grid heights = plane(60, 4);
  const colour_grids colours = by_column_row_and(heights, 1.0f);
  const grid factors = filled(heights, 3.0f);  // a budget of 47 deposits
  for (const float distance : {2.5f, 6.0f})
    for (std::uint32_t index = 0; index < 16; ++index) {
      const std::vector<deposit> deposits =
          walk({heights, colours, &factors}, {1.5f, 1.5f}, index, {21, 16.0f, distance, true});
      ASSERT_EQ(deposits.size(), 47u);
      std::uint32_t state = kernel_random::start_state(21 + index);
      kernel_random::advance(state);
      kernel_random::advance(state);
      // Models the walk: the first pick-up at distance times value, each later one a draw times
      // distance further on, and one advance of the state per step.
      float next = distance * kernel_random::value(state), carried = 1.0f;
      for (std::size_t step = 0; step < deposits.size(); ++step) {
        // A step's deposit carries the colour held before any pick-up at that step; the colour of
        // column 1 + step picked up there shows from the next deposit.
        EXPECT_EQ(deposits[step].c1, carried) << "index " << index << ", distance " << distance << ", step " << step;
        if (float(step) >= next) {
          carried = float(1 + step);
          // std::fma rounds draw·distance + next once; a separate multiply and add could round
          // apart and move a pick-up to another step.
          next = std::fma(kernel_random::draw(state), distance, next);
        }
        kernel_random::advance(state);
      }
    }
}

TEST(ColourWalk, AWalkDependsOnlyOnSeedPlusIndex) {
  const grid hills{64, 64, test_support::noisy_hills(64, 64, 3)};
  const colour_grids colours = by_column_row_and(hills, 1.0f);
  const point start{31.6f, 30.2f};
  const auto path = [&](std::uint32_t index, std::uint32_t seed) {
    // Only index and seed vary; the start, grid, length 60 and distance 5 stay fixed.
    return walk({hills, colours}, start, index, {seed, 60.0f, 5.0f, false});
  };
  const std::vector<deposit> reference = path(100, 20);
  ASSERT_GT(reference.size(), 3u);
  EXPECT_EQ(path(100, 20), reference);
  // Index 90 with seed 30 gives the same path as index 100 with seed 20, as both sum to 120.
  EXPECT_EQ(path(90, 30), reference);
  // 0 − 20 wraps to 2³² − 20, and adding seed 40 wraps again to 20, the sum of index 0 and seed
  // 20.
  EXPECT_EQ(path(0u - 20u, 40), path(0, 20)) << "the sum wraps";
  int differing = 0;
  // Eight other indices with the same seed must not all repeat the reference path.
  for (std::uint32_t index = 101; index < 109; ++index) differing += path(index, 20) != reference;
  EXPECT_GT(differing, 0);
}

}  // namespace
}  // namespace color_transport

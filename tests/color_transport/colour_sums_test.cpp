// The colour sums in fixed point: the deposits a walk can make, which the unit is chosen for, and sums of real walks'
// deposits that come out the same in any order and close to their exact values.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "color_transport/colour_sums.hpp"
#include "color_transport/colour_walk.hpp"
#include "color_transport/single_colour_walk.hpp"
#include "tests/color_transport/walk_recording.hpp"
#include "tests/support/terrains.hpp"

namespace color_transport {
namespace {

using namespace testing_walks;

const flow::direction_array table = flow::direction_table(9);

TEST(ColourSums, MostWalkDepositsBoundBothWalks) {
  constexpr float infinity = std::numeric_limits<float>::infinity();
  constexpr std::uint64_t unlimited = (std::uint64_t{1} << 24) + 1;
  const struct {
    float length, factor;
    std::uint64_t deposits;
  } cases[] = {{16.0f, 1.0f, 17},       {16.0f, 0.25f, 5},           {16.0f, 0.0f, 1},
               {16.0f, -3.0f, 1},       {0x1p24f, 1.0f, unlimited},  {0x1p24f, 2.0f, unlimited},
               {16.0f, nan, unlimited}, {16.0f, infinity, unlimited}};
  for (const auto& c : cases)
    EXPECT_EQ(most_walk_deposits(c.length, c.factor), c.deposits) << c.length << " x " << c.factor;

  // Straight down a long row (the table turns no walk), so that only the budget ends a walk: the single walk makes
  // the most deposits.
  flow::direction_array straight_on;
  straight_on.fill({0.0f, 0.0f});
  const grid heights = plane(80, 3);
  const colour_grids colours{filled(heights, 1.0f), filled(heights, 2.0f), filled(heights, 3.0f)};
  constexpr float length = 16.0f;
  for (const float factor : {0.1f, 0.5f, 1.0f, 1.7f, 3.3f}) {
    SCOPED_TRACE(factor);
    const grid factors = filled(heights, factor);
    std::vector<deposit> walked, single;
    colour_walk(heights.walkable(), colours.channels(), factors.values.data(), straight_on.data(), {1.5f, 1.5f}, 0,
                colour_walk_constants{5, length, 0.0f, true}, deposit_recorder{walked});
    single_colour_walk(heights.walkable(), colours.channels(), factors.values.data(), straight_on.data(), {1.5f, 1.5f},
                       0, length, deposit_recorder{single});
    EXPECT_LE(walked.size(), most_walk_deposits(length, factor));
    EXPECT_EQ(single.size(), most_walk_deposits(length, factor));
  }
}

// A colour that is not finite does not set the unit: the others keep their precision.
TEST(ColourSums, TheLargestColourIsTheLargestFiniteMagnitude) {
  constexpr float infinity = std::numeric_limits<float>::infinity();
  const std::vector<float> values{0.5f, -3.0f, nan, infinity, -infinity, 2.0f, -0.0f};
  EXPECT_EQ(std::bit_cast<float>(largest_magnitude_bits(values.data(), values.size())), 3.0f);
  EXPECT_EQ(largest_magnitude_bits(values.data() + 2, 3), 0u);
  EXPECT_EQ(colour_sums_scale(magnitude_bits(3.0f), 1u << 20).from_units, 0x1p-40);
}

// Sums of the deposits of many random walks: the same bits forwards and backwards, within the truncation of each
// term (a unit) and the rounding to float of the exact sum; for colours of 0.5 or more in magnitude that is below a
// single rounding of a float sum of the same terms.
TEST(ColourSums, AnyOrderGivesTheSameSumsWithinAUnitPerTermOfTheExactOnes) {
  constexpr std::int32_t columns = 41, rows = 23;
  const grid hills{columns, rows, test_support::noisy_hills(columns, rows, 3)};
  const std::vector<float> mask = test_support::noisy_mask(columns, rows, 1);
  const auto from_mask = [&](float offset, float factor) {
    return make_grid(columns, rows, [&](int c, int r) { return offset + factor * mask[r * columns + c]; });
  };
  const colour_grids colours{
      from_mask(1.0f, 3.0f), from_mask(-0.5f, -1.0f), {columns, rows, test_support::irregular_values(mask.size(), 2)}};
  constexpr float length = 24.0f;
  const colour_walk_constants constants{3, length, resample_distance(float(rows), 0.4f), false};
  const std::vector<point> points = flow::scatter_seed_points(columns, rows, 6, nullptr);
  std::vector<deposit> deposits;
  for (std::uint32_t i = 0; i < points.size(); ++i)
    colour_walk(hills.walkable(), colours.channels(), nullptr, table.data(), points[i], i, constants,
                deposit_recorder{deposits});
  std::uint32_t largest = 0;
  for (const grid* channel : {&colours.first, &colours.second, &colours.third})
    largest = std::max(largest, largest_magnitude_bits(channel->values.data(), channel->values.size()));
  const kernels::fixed_point_scale scale = colour_sums_scale(largest, points.size() * most_walk_deposits(length, 1.0f));

  const std::size_t cells = mask.size();
  struct fixed_sums {
    std::vector<std::int64_t> sum1, sum2, sum3;
    std::vector<std::uint32_t> visits;
  };
  const auto summed = [&](auto first, auto last) {
    fixed_sums s{std::vector<std::int64_t>(cells), std::vector<std::int64_t>(cells), std::vector<std::int64_t>(cells),
                 std::vector<std::uint32_t>(cells)};
    const colour_deposit add{s.sum1.data(), s.sum2.data(), s.sum3.data(), s.visits.data(), std::size_t{columns}, scale};
    for (auto d = first; d != last; ++d) add(d->row, d->column, d->c1, d->c2, d->c3);
    return s;
  };
  const fixed_sums forwards = summed(deposits.begin(), deposits.end());
  const fixed_sums backwards = summed(deposits.rbegin(), deposits.rend());
  EXPECT_EQ(forwards.sum1, backwards.sum1);
  EXPECT_EQ(forwards.sum2, backwards.sum2);
  EXPECT_EQ(forwards.sum3, backwards.sum3);
  EXPECT_EQ(forwards.visits, backwards.visits);

  std::vector<double> exact(3 * cells), magnitudes(3 * cells);
  for (const deposit& d : deposits) {
    const std::size_t cell = d.row * columns + d.column;
    const float terms[] = {d.c1, d.c2, d.c3};
    for (std::size_t k = 0; k < 3; ++k) {
      exact[k * cells + cell] += terms[k];
      magnitudes[k * cells + cell] += std::abs(terms[k]);
    }
  }
  constexpr double rounding = 0x1p-24;  // of a float
  std::size_t visited = 0;
  for (std::size_t cell = 0; cell < cells; ++cell) {
    const std::uint32_t visits = forwards.visits[cell];
    if (visits == 0) continue;
    ++visited;
    const std::int64_t* sums[] = {forwards.sum1.data(), forwards.sum2.data(), forwards.sum3.data()};
    for (std::size_t k = 0; k < 3; ++k) {
      const double sum = scale.value_of(sums[k][cell]), reference = exact[k * cells + cell];
      EXPECT_LE(std::abs(sum - reference), visits * scale.from_units + rounding * std::abs(reference))
          << "channel " << k + 1 << ", cell " << cell;
      if (k < 2) EXPECT_LE(std::abs(sum - reference), rounding * magnitudes[k * cells + cell]);
    }
  }
  EXPECT_GT(visited, cells / 2);
}

}  // namespace
}  // namespace color_transport

// The compose kernel's rows: what a batch's blend does to a cell's colours, its working height and the walks'
// accumulators (the sums in fixed point), against closed forms and a slow direct computation in double.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "color_transport/compose.hpp"
#include "color_transport/parameters.hpp"
#include "kernels/scaled_fixed_point_sums.hpp"

namespace color_transport {
namespace {

constexpr std::size_t channels = 3;

// The fixed point the kernel reads the sums in: 2^50 units per 1, fine enough to hold every sum below exactly.
const kernels::fixed_point_scale sums_scale = kernels::fixed_point_scale::for_terms(2.0f, 1u << 10);

struct cell {
  std::uint32_t visits;
  std::array<float, channels> sums, colours;
  float height;
};

// The grids of `rows` rows of `columns` cells, composed row by row as the kernel's work items do.
std::vector<cell> composed(const std::vector<cell>& cells, std::size_t columns, const compose_weights& weights) {
  std::vector<std::uint32_t> visits;
  std::array<std::vector<std::int64_t>, channels> sums;
  std::array<std::vector<float>, channels> colours;
  std::vector<float> heights;
  for (const cell& c : cells) {
    visits.push_back(c.visits);
    for (std::size_t i = 0; i < channels; ++i) {
      sums[i].push_back(sums_scale.units_of(c.sums[i]));
      colours[i].push_back(c.colours[i]);
    }
    heights.push_back(c.height);
  }
  const compose_grids grids{visits.data(),     sums[0].data(),    sums[1].data(),    sums[2].data(),
                            colours[0].data(), colours[1].data(), colours[2].data(), heights.data()};
  for (std::size_t row = 0; row < cells.size() / columns; ++row) compose_row(grids, row, columns, weights, sums_scale);
  std::vector<cell> after(cells.size());
  for (std::size_t x = 0; x < cells.size(); ++x) {
    after[x] = {visits[x], {}, {}, heights[x]};
    for (std::size_t i = 0; i < channels; ++i) {
      after[x].sums[i] = sums_scale.value_of(sums[i][x]);
      after[x].colours[i] = colours[i][x];
    }
  }
  return after;
}

// A row of random cells: visits in [0, most_visits], colours in [low, high], each sum that of `visits` random
// colours in [low, high], so that the carried colour s / w lies in the range too.
std::vector<cell> random_cells(std::size_t count, std::uint32_t most_visits, float low, float high,
                               std::uint32_t seed) {
  std::mt19937 engine(seed);
  std::uniform_int_distribution<std::uint32_t> visit_count(0, most_visits);
  std::uniform_real_distribution<float> colour(low, high);
  std::vector<cell> cells(count);
  for (cell& c : cells) {
    c.visits = visit_count(engine);
    for (std::size_t i = 0; i < channels; ++i) {
      c.colours[i] = colour(engine);
      c.sums[i] = 0.0f;
      for (std::uint32_t v = 0; v < c.visits; ++v) c.sums[i] += colour(engine);
    }
    c.height = colour(engine) * 100.0f;
  }
  return cells;
}

// Random cells, some of them with colours no blend could keep: NaN, -0 and infinity.
std::vector<cell> with_odd_colours(std::vector<cell> cells) {
  for (std::size_t x = 0; x < cells.size(); x += 5)
    cells[x].colours = {std::numeric_limits<float>::quiet_NaN(), -0.0f, -std::numeric_limits<float>::infinity()};
  return cells;
}

// Random cells of one colour, whose sums are that colour times the visits.
std::vector<cell> uniform_cells(std::size_t count, std::uint32_t most_visits, float colour, std::uint32_t seed) {
  std::vector<cell> cells = random_cells(count, most_visits, 0.0f, 1.0f, seed);
  for (cell& c : cells) {
    c.colours.fill(colour);
    c.sums.fill(static_cast<float>(c.visits) * colour);
  }
  return cells;
}

// The rounding of the kernel's fused multiply-adds: a few units in the last place of the largest term.
double tolerance(double c, double s, double w, const compose_weights& weights) {
  const double k = weights.blend_rate, a = weights.carried, b = weights.own;
  const double carried = (std::abs(a * s) + std::abs(b * c)) / std::abs(a * w + b);
  return 8.0 * std::numeric_limits<float>::epsilon() * (std::abs(c) + std::abs(k) * (std::abs(c) + carried));
}

// Whether a cell's colours take the blend: it was visited and the blend's weight A w + B (rounded) is positive.
bool blends(std::uint32_t visits, const compose_weights& weights) {
  return visits > 0 && std::fma(weights.carried, flow::visit_total(visits), weights.own) > 0.0f;
}

// The kernel's formula in double, for a cell that blends.
double direct_colour(double c, double s, std::uint32_t visits, const compose_weights& weights) {
  if (!blends(visits, weights)) return c;
  const double w = flow::visit_total(visits), a = weights.carried, b = weights.own;
  return c + weights.blend_rate * ((a * s + b * c) / (a * w + b) - c);
}

bool same_bits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

void keeps_colours(const cell& before, const cell& after, const compose_weights&) {
  for (std::size_t i = 0; i < channels; ++i) EXPECT_PRED2(same_bits, after.colours[i], before.colours[i]);
}

void takes_weighted_average(const cell& before, const cell& after, const compose_weights& weights) {
  if (before.visits == 0) return keeps_colours(before, after, weights);
  const double a = weights.carried, b = weights.own, w = before.visits;
  for (std::size_t i = 0; i < channels; ++i) {
    const double c = before.colours[i], s = before.sums[i];
    EXPECT_NEAR(after.colours[i], (a * s + b * c) / (a * w + b), tolerance(c, s, w, weights));
  }
}

void stays_uniform(const cell& before, const cell& after, const compose_weights&) {
  for (std::size_t i = 0; i < channels; ++i)
    EXPECT_NEAR(after.colours[i], before.colours[i], 4.0 * std::numeric_limits<float>::epsilon() * before.colours[i]);
}

void lies_between_own_and_carried(const cell& before, const cell& after, const compose_weights& weights) {
  if (before.visits == 0) return keeps_colours(before, after, weights);
  const double w = before.visits;
  for (std::size_t i = 0; i < channels; ++i) {
    const double c = before.colours[i], s = before.sums[i], slack = tolerance(c, s, w, weights);
    EXPECT_GE(after.colours[i], std::min(c, s / w) - slack);
    EXPECT_LE(after.colours[i], std::max(c, s / w) + slack);
  }
}

void stays_finite_and_keeps_unblended_colours(const cell& before, const cell& after, const compose_weights& weights) {
  for (std::size_t i = 0; i < channels; ++i) EXPECT_TRUE(std::isfinite(after.colours[i]));
  if (!blends(before.visits, weights)) keeps_colours(before, after, weights);
}

TEST(ComposeRow, BlendsRaisesAndClearsEveryCell) {
  Parameters biased{};
  biased.carry_bias = 1.5f;
  const float negative_own = own_colour_weight(biased);  // 16 / 1.6 - 14 = -4
  ASSERT_NEAR(negative_own, -4.0f, 1e-5f);
  const struct {
    const char* what;
    compose_weights weights;
    std::vector<cell> cells;
    void (*check)(const cell& before, const cell& after, const compose_weights& weights);
  } cases[] = {
      {"no visits", {0.7f, 2.0f, 0.5f, 0.01f}, with_odd_colours(random_cells(67, 0, -1.0f, 2.0f, 1)), keeps_colours},
      {"blend rate 0", {0.7f, 2.0f, 0.0f, 0.01f}, random_cells(67, 40, -1.0f, 2.0f, 2), keeps_colours},
      {"blend rate 1", {0.7f, 2.0f, 1.0f, 0.01f}, random_cells(67, 40, 0.0f, 1.0f, 3), takes_weighted_average},
      {"blend rate 1, no own weight",
       {0.3f, 0.0f, 1.0f, 0.0f},
       random_cells(67, 40, 0.0f, 1.0f, 4),
       takes_weighted_average},
      {"uniform colour", {0.7f, 2.0f, 0.6f, 0.01f}, uniform_cells(67, 40, 0.37f, 5), stays_uniform},
      {"uniform colour, blend rate 1", {1.3f, 0.5f, 1.0f, 0.01f}, uniform_cells(67, 1000, 0.81f, 6), stays_uniform},
      {"between, own weight heavy",
       {0.1f, 20.0f, 0.5f, 0.01f},
       random_cells(67, 40, 0.0f, 1.0f, 7),
       lies_between_own_and_carried},
      {"between, carried weight heavy",
       {3.0f, 0.25f, 0.9f, 0.01f},
       random_cells(67, 40, -2.0f, 1.0f, 8),
       lies_between_own_and_carried},
      {"between, no carried weight",
       {0.0f, 2.0f, 0.7f, 0.01f},
       random_cells(67, 40, 0.0f, 1.0f, 9),
       lies_between_own_and_carried},
      {"no weight at all", {0.0f, 0.0f, 0.7f, 0.01f}, random_cells(67, 40, 0.0f, 1.0f, 10), keeps_colours},
      // A w + B is 0 at 8 visits and negative below.
      {"carry bias 1.5",
       {0.5f, negative_own, 0.8f, 0.01f},
       random_cells(67, 20, 0.0f, 1.0f, 11),
       stays_finite_and_keeps_unblended_colours},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<cell> after = composed(c.cells, c.cells.size(), c.weights);
    for (std::size_t x = 0; x < after.size(); ++x) {
      SCOPED_TRACE(x);
      const cell& before = c.cells[x];
      c.check(before, after[x], c.weights);
      EXPECT_PRED2(same_bits, after[x].height,
                   std::fma(c.weights.raise_per_visit, static_cast<float>(before.visits), before.height));
      EXPECT_EQ(after[x].visits, 0u);
      for (const float sum : after[x].sums) EXPECT_EQ(sum, 0.0f);
    }
  }
}

TEST(ComposeRow, AgreesWithADirectComputationInDouble) {
  std::mt19937 engine(13);
  std::uniform_real_distribution<float> carried(-0.5f, 2.0f), own(-6.0f, 6.0f), rate(-0.5f, 1.5f);
  for (int trial = 0; trial < 20; ++trial) {
    SCOPED_TRACE(trial);
    const compose_weights weights{carried(engine), own(engine), rate(engine), 1e-5f};
    // Rows of 37 cells: each row's vector loop ends in a remainder.
    std::vector<cell> cells = random_cells(5 * 37, 30, -1.0f, 2.0f, 100 + trial);
    cells[7].visits = flow::float_count_limit + 5;  // reads as 2^24 visits
    const std::vector<cell> after = composed(cells, 37, weights);
    for (std::size_t x = 0; x < cells.size(); ++x) {
      const cell& before = cells[x];
      const double w = flow::visit_total(before.visits);
      for (std::size_t i = 0; i < channels; ++i) {
        const double c = before.colours[i], s = before.sums[i];
        EXPECT_NEAR(after[x].colours[i], direct_colour(c, s, before.visits, weights), tolerance(c, s, w, weights))
            << "cell " << x << " channel " << i;
      }
      EXPECT_EQ(after[x].height, std::fma(weights.raise_per_visit, static_cast<float>(w), before.height));
    }
  }
}

}  // namespace
}  // namespace color_transport

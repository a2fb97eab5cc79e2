// Wind trail deposition: the steps and weights by grid width, the known walker starts, the edges of the torus
// and of the splat, and the kernel's total against walker count x the weights of a path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include <sycl/sycl.hpp>

#include "arrakis/trails.hpp"
#include "arrakis/trails_launch.hpp"
#include "kernels/saturating_conversion.hpp"
#include "kernels/scaled_fixed_point_sums.hpp"
#include "tests/support/frame_fixture.hpp"
#include "tests/support/grid_comparison.hpp"
#include "tests/support/thread_count_guard.hpp"
#include "tests/support/work_item_order.hpp"

namespace arrakis {
namespace {

struct unit_winds {
  std::vector<float> x, y;
};

// Unit winds of random directions over a square grid.
unit_winds random_winds(std::int32_t side) {
  std::mt19937 random(side);
  std::uniform_real_distribution<float> angle(0.0f, 6.2831853f);
  const std::size_t cells = static_cast<std::size_t>(side) * side;
  unit_winds winds{std::vector<float>(cells), std::vector<float>(cells)};
  for (std::size_t i = 0; i < cells; ++i) {
    const float a = angle(random);
    winds.x[i] = std::cos(a);
    winds.y[i] = std::sin(a);
  }
  return winds;
}

class DuneTrails : public test_support::frame_fixture {
 protected:
  // The trails of a square grid under unit winds of random directions, over trails that held something else.
  std::vector<float> trails_of(std::int32_t side) {
    const unit_winds winds = random_winds(side);
    std::vector<float> trails(winds.x.size(), -1.0f);
    sycl::queue queue = test_support::library_queue();
    deposit_trails(queue, side, side, winds.x.data(), winds.y.data(), trails.data());
    return trails;
  }
};

float path_weight(const trail_walk& walk) {
  float total = 0.0f;
  for (std::uint32_t j = 0; j < walk.steps; ++j) total += trail_weight(walk, j);
  return total;
}

TEST_F(DuneTrails, WidthsBelow32LeaveTheTrailsZero) {
  for (std::int32_t side = 26; side < 32; ++side) {
    SCOPED_TRACE(side);
    EXPECT_EQ(trail_walk::of_size(side, side).steps, 1u);
    EXPECT_EQ(trail_weight(trail_walk::of_size(side, side), 0), 0.0f);
    for (const float t : trails_of(side)) ASSERT_EQ(t, 0.0f);
  }
}

TEST_F(DuneTrails, WidthsFrom32To47TakeTwoStepsOfWeights0And0_7) {
  for (std::int32_t side = 32; side < 48; ++side) {
    SCOPED_TRACE(side);
    const trail_walk walk = trail_walk::of_size(side, side);
    EXPECT_EQ(walk.steps, 2u);
    EXPECT_EQ(trail_weight(walk, 0), 0.0f);
    EXPECT_EQ(trail_weight(walk, 1), 0.7f);
    const std::vector<float> trails = trails_of(side);
    const double total = std::accumulate(trails.begin(), trails.end(), 0.0);
    EXPECT_NEAR(total, static_cast<double>(trail_walk::walker_count(side, side)) * 0.7, 1e-4);
  }
}

TEST_F(DuneTrails, EveryWalkerLaysTheWeightsOfItsPath) {
  for (const std::int32_t side : {64, 100, 256}) {
    SCOPED_TRACE(side);
    const trail_walk walk = trail_walk::of_size(side, side);
    EXPECT_NEAR(path_weight(walk), 0.35 * walk.steps, 1e-5 * walk.steps);
    const std::vector<float> trails = trails_of(side);
    const double total = std::accumulate(trails.begin(), trails.end(), 0.0);
    const double expected = static_cast<double>(trail_walk::walker_count(side, side)) * path_weight(walk);
    EXPECT_NEAR(total, expected, 1e-5 * expected);
  }
}

// The walkers add in fixed point: the same bits on any thread count and in any order of the walkers. Against the
// exact sum of the float weights they splat, each cell is off by less than the rounding a float sum of those
// weights may make ((n - 1) x 2^-24 x the sum of their magnitudes, and the sum's own rounding) plus a unit per
// weight, the unit being 2^-(61 - log2(walkers x steps)).
TEST_F(DuneTrails, SameBitsOnAnyThreadsAndOrderWithinFloatRounding) {
  for (const std::int32_t side : {64, 100}) {
    SCOPED_TRACE(side);
    const std::vector<float> first = trails_of(side);
    for (const int threads : {1, 2, 8}) {
      const test_support::thread_count_guard count(threads);
      test_support::under_every_work_item_order(
          [&] { EXPECT_TRUE(test_support::same_bits(trails_of(side), first)) << threads << " threads"; });
    }

    const unit_winds winds = random_winds(side);
    const trail_walk walk = trail_walk::of_size(side, side);
    const std::uint64_t walkers = trail_walk::walker_count(side, side);
    std::vector<double> exact(first.size(), 0.0), magnitudes(first.size(), 0.0);
    std::vector<int> terms(first.size(), 0);
    for (std::uint32_t i = 0; i < walkers; ++i)
      walk_trail(i, walk, winds.x.data(), winds.y.data(), [&](std::int64_t c, float weight) {
        exact[c] += weight, magnitudes[c] += std::abs(weight), ++terms[c];
      });
    const double unit = kernels::fixed_point_scale::for_terms(1.0f, walkers * walk.steps).from_units;
    EXPECT_LE(unit, std::ldexp(1.0, -40));
    for (std::size_t c = 0; c < first.size(); ++c) {
      const double float_rounding = std::ldexp(std::max(terms[c] - 1, 0) * magnitudes[c] + std::abs(exact[c]), -24);
      ASSERT_LE(std::abs(first[c] - exact[c]), float_rounding + terms[c] * unit) << c;
    }
  }
}

TEST(DuneTrailWalkers, StartWhereTheGeneratorPutsThem) {
  const point first = walker_start(1, 1024, 1024);
  EXPECT_NEAR(first.x, 361.883, 1e-3);
  EXPECT_NEAR(first.y, 420.046, 1e-3);
  EXPECT_EQ(cell_of(first, {1024, 1024}), 420u * 1024 + 361);
  const point zero = walker_start(0, 1024, 1024);
  EXPECT_NEAR(zero.x, 807.699, 1e-3);
  EXPECT_NEAR(zero.y, 654.996, 1e-3);
}

TEST(DuneTrailWalkers, PositionsOutsideTheGridLandOnItsEdges) {
  EXPECT_EQ(kernels::saturating_index(64.0f, 64), 63);
  EXPECT_EQ(kernels::saturating_index(-0.5f, 64), 0);
  EXPECT_EQ(kernels::saturating_index(std::nanf(""), 64), 0);
  EXPECT_EQ(kernels::saturating_index(1e30f, 64), 63);
}

TEST(DuneTrailWalkers, AWalkerCrossingTheRightEdgeGoesOnFromTheLeftWhileItsSplatsStayOnTheEdge) {
  constexpr std::int32_t side = 32;
  const std::vector<float> wind_x(side * side, 1.0f), wind_y(side * side, 0.0f);
  const trail_walk walk = trail_walk::of_size(side, side);
  const point start = walker_start(5, side, side);
  std::vector<float> trails(side * side, 0.0f);
  walk_trail(5, walk, wind_x.data(), wind_y.data(), [&](std::int64_t offset, float value) { trails[offset] += value; });
  // Two steps of one cell to the right, wrapped; the second carries the weight.
  const float x = std::fmod((std::fmod((start.x + 1.0f) + 32.0f, 32.0f) + 1.0f) + 32.0f, 32.0f);
  std::vector<float> expected(side * side, 0.0f);
  splat({x, start.y}, 0.7f, side, side, [&](std::int64_t offset, float value) { expected[offset] += value; });
  EXPECT_EQ(trails, expected);

  // Within half a cell of the left or right edge, the whole weight stays on that edge column.
  for (const float edge_x : {0.25f, 31.75f}) {
    std::vector<float> splatted(side * side, 0.0f);
    splat({edge_x, 10.5f}, 1.0f, side, side, [&](std::int64_t offset, float value) { splatted[offset] += value; });
    EXPECT_EQ(splatted[10 * side + (edge_x < 1.0f ? 0 : side - 1)], 1.0f);
  }
}

}  // namespace
}  // namespace arrakis

// Saltation: the lifted amount, the draws, the hops along the wind and their wrap, the clamped bilinear drop, and
// the kernel moving sand without changing its total.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <utility>
#include <vector>

#include "arrakis/saltation.hpp"
#include "arrakis/saltation_launch.hpp"
#include "grid_fixture.hpp"
#include "kernels/kernel_random.hpp"
#include "kernels/scaled_fixed_point_sums.hpp"
#include "tests/support/terrains.hpp"
#include "tests/support/thread_count_guard.hpp"
#include "tests/support/work_item_order.hpp"

namespace arrakis {
namespace {

// A 32 × 32 periodic grid, small enough to check every cell on the host.
constexpr std::uint32_t side = 32;
constexpr grid_extent extent{side, side};
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// At full exposure the lift is half of k, so 0.1 gives 0.05. An exposure of 0.5 halves that to
// 0.025. A sand of 0.01 caps it at 0.01, and zero, negative or NaN exposure lifts nothing.
TEST(Saltation, LiftsHalfTheScaleAtFullExposureAndNeverMoreThanTheSand) {
  const struct {
    float sand, exposure, k, lifted;
  } cases[] = {
      {1.0f, 1.0f, 0.1f, 0.05f},  {1.0f, 0.5f, 0.1f, 0.025f}, {0.01f, 1.0f, 0.1f, 0.01f}, {0.0f, 1.0f, 0.1f, 0.0f},
      {1.0f, 0.0f, 0.1f, 0.0f},   {1.0f, -0.5f, 0.1f, 0.0f},  {1.0f, nan, 0.1f, 0.0f},    {1.0f, nan, 0.0f, 0.0f},
      {-0.3f, 1.0f, 0.1f, -0.3f},  // negative sand sheds a negative amount
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "sand " << c.sand << ", exposure " << c.exposure << ", k " << c.k);
    EXPECT_FLOAT_EQ(lifted_sand(c.sand, c.exposure, c.k), c.lifted);
  }
}

// The state is x + y W + n W H, taken modulo 2^32, and an all-zero state is replaced. On the
// 65536² grid, W H = 2^32, so iteration 1 adds nothing and (9, 0) gives 9.
TEST(Saltation, StartStatesShiftByTheGridEveryIteration) {
  EXPECT_EQ(saltation_start_state(0, 0, extent, 0), kernel_random::zero_state_replacement);
  EXPECT_EQ(saltation_start_state(5, 3, extent, 0), 5u + 3u * side);
  EXPECT_EQ(saltation_start_state(5, 3, extent, 7), 5u + 3u * side + 7u * side * side);
  // n W H wraps modulo 2^32.
  const grid_extent large{65536, 65536};  // n W H wraps modulo 2^32
  EXPECT_EQ(saltation_start_state(9, 0, large, 1), 9u);
}

// (0.5, 0.5) gives exactly (0.25, 0). The other draws, including (0, 0), must still give a jitter
// of length 0.25 within 1e-7.
TEST(Saltation, JitterHasLengthAQuarterAndADirectionEvenWithoutOne) {
  const point undirected = jitter_of(0.5f, 0.5f);
  EXPECT_EQ(undirected.x, 0.25f);
  EXPECT_EQ(undirected.y, 0.0f);
  for (const auto& [u2, u3] : {std::pair{0.0f, 0.0f}, {1.0f, 0.5f}, {0.5f, 0.25f}, {0.123f, 0.987f}}) {
    const point j = jitter_of(u2, u3);
    EXPECT_NEAR(std::hypot(j.x, j.y), 0.25, 1e-7) << u2 << ", " << u3;
  }
}

TEST(Saltation, DrawsStayInTheirRanges) {
  for (std::uint32_t y = 0; y < side; ++y)
    for (std::uint32_t x = 0; x < side; ++x) {
      // Each cell's own draws at iteration 3 are checked. The start lies inside the cell, the hop
      // length in [0.4, 1] and the stretch in [0, 20].
      const hop_draws d = draw_hops(saltation_start_state(x, y, extent, 3), x, y);
      ASSERT_GE(d.length, 0.4f);
      ASSERT_LE(d.length, 1.0f);
      ASSERT_GE(d.start.x, static_cast<float>(x));
      ASSERT_LT(d.start.x, static_cast<float>(x + 1));
      ASSERT_GE(d.start.y, static_cast<float>(y));
      ASSERT_LT(d.start.y, static_cast<float>(y + 1));
      ASSERT_GE(d.stretch, 0.0f);
      ASSERT_LE(d.stretch, 20.0f);
    }
}

// The defaults give full exposure everywhere and a unit wind along +x, so hops move along x plus
// their jitter.
struct wind_grids {
  std::vector<float> exposure = std::vector<float>(std::size_t{side} * side, 1.0f);
  std::vector<float> wind_x = std::vector<float>(std::size_t{side} * side, 1.0f);
  std::vector<float> wind_y = std::vector<float>(std::size_t{side} * side, 0.0f);

  point landing(const hop_draws& d, std::uint32_t x, std::uint32_t y) const {
    return landing_point(d, at(x, y, side), extent, exposure.data(), wind_x.data(), wind_y.data());
  }
};

// Distance on a ring of one grid side, for example 31.9 and 0.1 are 0.2 apart, so wrapped landings
// compare with unwrapped sums.
double wrapped_distance(double a, double b) {
  const double d = std::fmod(std::abs(a - b), side);
  return std::min(d, side - d);
}

TEST(Saltation, AFullyExposedGrainMakesSixteenHopsAlongTheWind) {
  const wind_grids open;
  for (const auto& [x, y] : {std::pair{0u, 0u}, {5u, 9u}, {31u, 31u}, {17u, 2u}}) {
    const hop_draws d = draw_hops(saltation_start_state(x, y, extent, 0), x, y);
    const point p = open.landing(d, x, y);
    // Full exposure everywhere means all sixteen hops are taken, each adding length + jitter.x
    // along the wind and jitter.y across it.
    EXPECT_LT(wrapped_distance(p.x, d.start.x + 16.0 * (d.length + d.jitter.x)), 1e-4) << x << ", " << y;
    EXPECT_LT(wrapped_distance(p.y, d.start.y + 16.0 * d.jitter.y), 1e-4) << x << ", " << y;
    EXPECT_GE(p.x, 0.0f);
    EXPECT_LT(p.x, 32.0f);
  }
}

TEST(Saltation, AGrainFromAPartlyExposedCellMakesOneHop) {
  wind_grids grids;
  grids.exposure[at(6, 4, side)] = 0.5f;
  const hop_draws d = draw_hops(saltation_start_state(6, 4, extent, 0), 6, 4);
  const point p = grids.landing(d, 6, 4);
  // Only the source cell is half exposed, so one hop is taken. Adding 32 before fmod keeps a hop
  // that goes below 0 on the grid.
  EXPECT_EQ(p.x, std::fmod(d.start.x + 32.0f + (d.length + d.jitter.x), 32.0f));
  EXPECT_EQ(p.y, std::fmod(d.start.y + 32.0f + (0.0f * d.length + d.jitter.y), 32.0f));
}

TEST(Saltation, AHopIntoFullShelterIsFollowedByOneStretchedHop) {
  wind_grids grids;
  const hop_draws d = draw_hops(saltation_start_state(6, 4, extent, 0), 6, 4);
  point first{std::fmod(d.start.x + 32.0f + (d.length + d.jitter.x), 32.0f),
              std::fmod(d.start.y + 32.0f + d.jitter.y, 32.0f)};
  const std::size_t sheltered = cell_of(first, extent);
  // If the first hop stayed in the source cell, zeroing its exposure would shelter the source
  // itself and test a different case.
  ASSERT_NE(sheltered, at(6, 4, side)) << "the first hop leaves the source cell";
  grids.exposure[sheltered] = 0.0f;
  const point p = grids.landing(d, 6, 4);
  // After landing in shelter, the grain makes one more hop with both the wind step and the jitter
  // scaled by stretch.
  EXPECT_EQ(p.x, std::fmod(first.x + 32.0f + d.stretch * (d.length + d.jitter.x), 32.0f));
  EXPECT_EQ(p.y, std::fmod(first.y + 32.0f + d.stretch * (d.length * 0.0f + d.jitter.y), 32.0f));
}

// The cases fit a drop measured from cell centres. 3.75 less a half is 3.25, giving ix 3 and tx
// 0.25. Near the border the left corner clamps to 0 or 30, with weight 0 or 1, instead of
// wrapping.
TEST(Saltation, TheDropSplitsBilinearlyButNotAcrossTheBorder) {
  const struct {
    point p;
    bilinear_drop expected;
  } cases[] = {
      {{3.75f, 7.5f}, {3, 7, 0.25f, 0.0f}},
      {{0.25f, 0.0f}, {0, 0, 0.0f, 0.0f}},
      {{31.5f, 31.9f}, {30, 30, 1.0f, 1.0f}},
      {{31.0f, 16.0f}, {30, 15, 0.5f, 0.5f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.p.x << ", " << c.p.y);
    const bilinear_drop drop = drop_at(c.p, extent);
    EXPECT_EQ(drop.ix, c.expected.ix);
    EXPECT_EQ(drop.iy, c.expected.iy);
    EXPECT_EQ(drop.tx, c.expected.tx);
    EXPECT_EQ(drop.ty, c.expected.ty);
  }
}

class SaltationKernel : public dune_kernels {
 protected:
  // The grains of one launch over sand, in the units and scale of their sums.
  struct launched {
    std::vector<std::int64_t> units;
    kernels::fixed_point_scale scale;
    std::vector<float> values() const {
      std::vector<float> v(units.size());
      for (std::size_t i = 0; i < v.size(); ++i) v[i] = scale.value_of(units[i]);
      return v;
    }
  };
  // Each call makes a fresh delta grid, runs one launch over the caller's vectors in place, waits,
  // then copies the integer units back next to the scale the launch chose.
  launched saltate_once(std::vector<float>& sand, wind_grids& grids, float k, std::uint32_t iteration) {
    const sand_delta_grid delta(sycl::range<2>(side, side), queue);
    launch_saltation(queue, over(sand, side), over(grids.exposure, side), over(grids.wind_x, side),
                     over(grids.wind_y, side), k, iteration, delta);
    queue.wait();
    launched out{std::vector<std::int64_t>(sand.size()), *delta.scale->data};
    queue.memcpy(out.units.data(), delta.units->data, sand.size() * sizeof(std::int64_t)).wait();
    return out;
  }
};

// Summed in double so that the float sum's own rounding does not hide a change in the total.
double total(const std::vector<float>& cells) { return std::accumulate(cells.begin(), cells.end(), 0.0); }

// Sand of both signs under winds that turn and exposures of every kind, so that grains land on shared cells.
struct mixed_field {
  // Every third cell gets an exposure of 0, 0.25, 0.5, 0.75 or 1 from i % 5. Every seventh cell
  // gets the unit wind (0.6, −0.8), so grains spread and meet.
  mixed_field() : sand(test_support::noisy_hills(side, side, 3, 1.0f)) {
    for (std::size_t i = 0; i < sand.size(); i += 3) grids.exposure[i] = static_cast<float>(i % 5) * 0.25f;
    for (std::size_t i = 0; i < sand.size(); i += 7) {
      grids.wind_x[i] = 0.6f;
      grids.wind_y[i] = -0.8f;
    }
  }
  std::vector<float> sand;
  wind_grids grids;
};

TEST_F(SaltationKernel, MovesSandWithoutChangingItsTotal) {
  constexpr float k = 0.2f;
  mixed_field field;
  // The sand is made non-negative so that the amount taken can be compared with the amount lifted.
  for (float& s : field.sand) s = std::abs(s);
  const launched delta = saltate_once(field.sand, field.grids, k, 4);
  double lifted = 0.0;
  for (std::size_t i = 0; i < field.sand.size(); ++i) lifted += lifted_sand(field.sand[i], field.grids.exposure[i], k);
  ASSERT_GT(lifted, 1.0);
  // Each unit taken from one cell is dropped in others, so the total stays within a millionth of
  // the lifted amount.
  EXPECT_NEAR(total(delta.values()), 0.0, 1e-6 * lifted);
  const double taken = -std::accumulate(delta.units.begin(), delta.units.end(), 0.0, [&](double sum, std::int64_t d) {
    return d < 0 ? sum + delta.scale.value_of(d) : sum;
  });
  // Without this check a launch that moved nothing would also keep the total.
  EXPECT_GT(taken, 0.1 * lifted) << "sand moved";
}

TEST_F(SaltationKernel, ShelteredOrBareCellsLiftNothing) {
  std::vector<float> sand(std::size_t{side} * side, 1.0f);
  wind_grids grids;
  grids.exposure.assign(sand.size(), 0.0f);
  std::vector<float> bare(sand.size(), 0.0f);
  wind_grids open;
  // Zero exposure and zero sand must each give all-zero units, not a rounding residue.
  for (const launched& delta : {saltate_once(sand, grids, 0.1f, 0), saltate_once(bare, open, 0.1f, 0)})
    for (const std::int64_t d : delta.units) ASSERT_EQ(d, 0);
}

// One grain alone leaves exactly its own moves, in the finest units that hold its amount.
TEST_F(SaltationKernel, OneGrainTakesFromItsCellAndDropsWhereItLands) {
  std::vector<float> sand(std::size_t{side} * side, 0.0f);
  sand[at(10, 12, side)] = 2.0f;
  wind_grids grids;
  // A k of 0.5 lifts half of it, 0.25, which stays under the sand of 2. The scale is then the one
  // for a largest term of 0.25 over W H + 1 = 1025 terms.
  const launched delta = saltate_once(sand, grids, 0.5f, 2);
  const kernels::fixed_point_scale scale = kernels::fixed_point_scale::for_terms(0.25f, side * side + 1);
  EXPECT_EQ(delta.scale.to_units, scale.to_units);
  const hop_draws d = draw_hops(saltation_start_state(10, 12, extent, 2), 10, 12);
  const bilinear_drop drop = drop_at(grids.landing(d, 10, 12), extent);
  std::vector<std::int64_t> expected(sand.size(), 0);
  expected[at(10, 12, side)] = -scale.units_of(0.25f);
  // Each corner is added with += so that a drop corner landing on the source cell adds to its
  // −0.25 rather than replacing it.
  expected[at(drop.ix, drop.iy, side)] += scale.units_of((1.0f - drop.tx) * (1.0f - drop.ty) * 0.25f);
  expected[at(drop.ix + 1, drop.iy, side)] += scale.units_of(drop.tx * (1.0f - drop.ty) * 0.25f);
  expected[at(drop.ix, drop.iy + 1, side)] += scale.units_of((1.0f - drop.tx) * drop.ty * 0.25f);
  expected[at(drop.ix + 1, drop.iy + 1, side)] += scale.units_of(drop.tx * drop.ty * 0.25f);
  EXPECT_EQ(delta.units, expected);
}

// The sums are integers: the same bits on any thread count and in any order of the grains. Against the exact sum
// of the float terms that the grains add, each cell is off by less than the rounding a float sum of those terms
// may make (each partial sum rounded: (n - 1) x 2^-24 x the sum of their magnitudes) plus a unit per term, the
// unit being at most 2^-50 of the largest grain here.
TEST_F(SaltationKernel, SumsAreTheSameOnAnyThreadsAndOrderAndWithinFloatRounding) {
  constexpr float k = 0.2f;
  mixed_field field;
  const launched first = saltate_once(field.sand, field.grids, k, 5);
  for (const int threads : {1, 2, 8}) {
    // The first result is taken under the default threads and then must be matched in bits on 1, 2
    // and 8 threads and every order of the work items.
    const test_support::thread_count_guard count(threads);
    test_support::under_every_work_item_order(
        [&] { EXPECT_EQ(saltate_once(field.sand, field.grids, k, 5).units, first.units) << threads << " threads"; });
  }

  // The host recomputes each cell's terms in double: their exact sum, the sum of their magnitudes
  // and how many there are.
  std::vector<double> exact(field.sand.size(), 0.0), magnitudes(field.sand.size(), 0.0);
  std::vector<int> terms(field.sand.size(), 0);
  float largest = 0.0f;
  const auto add = [&](std::size_t c, float term) { exact[c] += term, magnitudes[c] += std::abs(term), ++terms[c]; };
  for (std::uint32_t y = 0; y < side; ++y)
    for (std::uint32_t x = 0; x < side; ++x) {
      const float lifted = lifted_sand(field.sand[at(x, y, side)], field.grids.exposure[at(x, y, side)], k);
      // A zero lift adds no terms, which matches the all-zero units of sheltered or bare cells.
      if (lifted == 0.0f) continue;
      largest = std::max(largest, std::abs(lifted));
      const bilinear_drop drop =
          drop_at(field.grids.landing(draw_hops(saltation_start_state(x, y, extent, 5), x, y), x, y), extent);
      add(at(x, y, side), -lifted);
      add(at(drop.ix, drop.iy, side), (1.0f - drop.tx) * (1.0f - drop.ty) * lifted);
      add(at(drop.ix + 1, drop.iy, side), drop.tx * (1.0f - drop.ty) * lifted);
      add(at(drop.ix, drop.iy + 1, side), (1.0f - drop.tx) * drop.ty * lifted);
      add(at(drop.ix + 1, drop.iy + 1, side), drop.tx * drop.ty * lifted);
    }
  // The field must hold negative sand so that negative lifts are among the summed terms.
  ASSERT_LT(*std::min_element(field.sand.begin(), field.sand.end()), 0.0f) << "negative sand lifts too";
  EXPECT_EQ(first.scale.from_units, kernels::fixed_point_scale::for_terms(largest, side * side + 1).from_units);
  EXPECT_LE(first.scale.from_units, std::ldexp(largest, -50));
  const std::vector<float> got = first.values();
  int shared = 0;
  for (std::size_t c = 0; c < got.size(); ++c) {
    // The |exact| term allows for the final rounding of each cell's sum to a float in values(), on
    // top of the partial sums' rounding.
    const double float_rounding = std::ldexp(std::max(terms[c] - 1, 0) * magnitudes[c] + std::abs(exact[c]), -24);
    ASSERT_LE(std::abs(got[c] - exact[c]), float_rounding + terms[c] * first.scale.from_units) << c;
    // Cells with more than two terms took grains from elsewhere; over 100 of them make the order
    // test meaningful.
    shared += terms[c] > 2 ? 1 : 0;
  }
  EXPECT_GT(shared, 100) << "cells that take several grains";
}

}  // namespace
}  // namespace arrakis

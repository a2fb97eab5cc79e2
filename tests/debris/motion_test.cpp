// Particle motion: single particles on fixture terrains, the slope window of small particles, the two motion
// forms agreeing, and the motion kernel ending every particle in the same place on any thread count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include <sycl/sycl.hpp>

#include "debris/constants.hpp"
#include "debris/motion.hpp"
#include "debris/motion_launch.hpp"
#include "debris/placement_launch.hpp"
#include "debris/rock_grids.hpp"
#include "debris/speed_marks.hpp"
#include "kernels/saturating_conversion.hpp"
#include "tests/support/frame_fixture.hpp"
#include "tests/support/grid_comparison.hpp"
#include "tests/support/terrains.hpp"
#include "tests/support/thread_count_guard.hpp"
#include "tests/support/work_item_order.hpp"

namespace debris {
namespace {

using test_support::same_bits;

constexpr std::uint32_t side = 64;
constexpr float untouched = -7.0f;  // what the caller's speed trail holds before a run

Parameters parameters(float friction = 0.3f) {
  return {side, 100.0f, 1.0f, 1, 2.0f, 0.5f, friction, 0.5f, 0, 0, {}, 0, 1};
}

// Heights rising by rise per cell in x and in y.
std::vector<float> plane(float rise_x, float rise_y) {
  std::vector<float> heights(side * side);
  for (std::uint32_t y = 0; y < side; ++y)
    for (std::uint32_t x = 0; x < side; ++x) heights[y * side + x] = rise_x * x + rise_y * y;
  return heights;
}

// One particle's motion over host grids.
struct single_particle {
  single_particle(std::vector<float> terrain, float x, float y, float size, const Parameters& params = parameters())
      : heights(std::move(terrain)), constants(constants_of(params)), position{x, y, 0.0f, size} {}

  motion_grids grids() { return {heights.data(), marks.data(), side, batch_stamp(0)}; }
  void run() { run_particle(state, position, grids(), constants, cell_size_of(constants.parameters)); }
  void step(const motion_form& form) {
    const cell_mark mark = step_particle(state, position, grids(), constants, form, steps_taken++);
    grids().keep(mark.cell, mark.kept);
    move_particle(state, position, time_step, cell_size_of(constants.parameters), constants.parameters.extent);
  }
  // The caller's speed trail after the particle's marks.
  std::vector<float> trail() const {
    std::vector<float> cells(marks.size());
    for (std::size_t cell = 0; cell < marks.size(); ++cell) cells[cell] = trail_cell(marks[cell], untouched);
    return cells;
  }
  std::size_t cell_of_position() const {
    return kernels::saturating_index(position.y * constants.cells_per_unit, side) * side +
           kernels::saturating_index(position.x * constants.cells_per_unit, side);
  }

  std::vector<float> heights;
  std::vector<std::uint64_t> marks = std::vector<std::uint64_t>(side * side, unmarked);
  std::uint32_t steps_taken = 0;
  DebrisConstants constants;
  DebrisPosition position;
  DebrisMotionState state{{0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, true};
};

TEST(DebrisMotion, ParticleOnFlatGroundRestsActiveMarkingZero) {
  for (const float x : {0.0f, 37.3f, 100.0f}) {  // the domain's edges belong to it
    SCOPED_TRACE(x);
    single_particle p(std::vector<float>(side * side, 3.0f), x, 41.0f, 1.0f);
    p.run();
    EXPECT_EQ(p.position.x, x);
    EXPECT_EQ(p.position.y, 41.0f);
    EXPECT_TRUE(p.state.active);
    const std::vector<float> trail = p.trail();
    EXPECT_EQ(trail[p.cell_of_position()], 0.0f);
    EXPECT_EQ(std::count(trail.begin(), trail.end(), untouched), side * side - 1);
  }
}

// The particle slides down in -x only, leaves through x < 0 and then keeps that position and marks nothing more.
TEST(DebrisMotion, ParticleOnARisingPlaneLeavesThroughTheLowSideAndStops) {
  single_particle p(plane(0.6f, 0.0f), 80.0f, 50.0f, 1.0f);
  float last_x = p.position.x;
  const motion_form form = one_kernel_form(p.constants);
  int steps = 0;
  for (; steps < motion_steps && p.state.active; ++steps) {
    p.step(form);
    EXPECT_LE(p.position.x, last_x);
    EXPECT_EQ(p.position.y, 50.0f);
    last_x = p.position.x;
  }
  ASSERT_LT(steps, motion_steps);
  EXPECT_LT(p.position.x, 0.0f);

  const DebrisPosition stopped_at = p.position;
  const std::vector<float> trail = p.trail();
  p.run();
  EXPECT_FALSE(p.state.active);
  EXPECT_EQ(p.position.x, stopped_at.x);
  EXPECT_TRUE(same_bits(p.trail(), trail));
  EXPECT_GT(*std::max_element(trail.begin(), trail.end()), 0.0f);
}

// Lengths whose squares overflow floats are still found, and the slope of such a gradient is upright: the same
// normal, sine and uphill direction as a gradient a little less steep, whose squares floats hold.
TEST(DebrisMotion, LengthsAndSlopesStayFiniteWhereTheSquaresOverflow) {
  EXPECT_EQ(length_of(3.0f, 4.0f), 5.0f);
  EXPECT_FLOAT_EQ(length_of(3e30f, -4e30f), 5e30f);
  EXPECT_FLOAT_EQ(length_of(2e38f, 2e38f, 1e38f), 3e38f);
  for (const plane_vector g : {plane_vector{3e25f, -4e25f}, plane_vector{-1e38f, 0.0f}}) {
    SCOPED_TRACE(g.x);
    const terrain_slope steep = terrain_slope_of(g);
    const terrain_slope held = terrain_slope_of({g.x * 1e-20f, g.y * 1e-20f});
    EXPECT_EQ(steep.sine, 1.0f);
    EXPECT_TRUE(steep.cosine > 0.0f && steep.cosine < 1e-24f);
    EXPECT_FLOAT_EQ(steep.uphill.x, held.uphill.x);
    EXPECT_FLOAT_EQ(steep.uphill.y, held.uphill.y);
    EXPECT_FLOAT_EQ(steep.normal.x, held.normal.x);
    EXPECT_FLOAT_EQ(steep.normal.y, held.normal.y);
    EXPECT_TRUE(std::isfinite(steep.normal.z));
  }
}

// A speed beyond floats gives a position that is not a number or infinite: the particle has left the domain.
TEST(DebrisMotion, ParticleWhosePositionOverflowsStops) {
  constexpr float nan = std::numeric_limits<float>::quiet_NaN(), infinity = std::numeric_limits<float>::infinity();
  for (const space_vector surface_velocity :
       {space_vector{nan, 1.0f, 0.0f}, space_vector{0.0f, -infinity, nan}, space_vector{infinity, 0.0f, 0.0f}}) {
    DebrisMotionState state{{1.0f, 1.0f}, surface_velocity, true};
    DebrisPosition at{50.0f, 50.0f, 0.0f, 1.0f};
    move_particle(state, at, time_step, cell_size_of(parameters()), 100.0f);
    EXPECT_FALSE(state.active);
  }
}

// Sizes below 0.501 measure the slope over the window of 0.501; the size itself never changes.
TEST(DebrisMotion, SmallParticlesMoveAsTheSmallestWindowDoes) {
  const std::vector<float> terrain = test_support::noisy_hills(side, side, 5);
  single_particle small(terrain, 31.0f, 47.0f, 0.3f), window(terrain, 31.0f, 47.0f, 0.501f);
  small.run();
  window.run();
  EXPECT_EQ(small.position.x, window.position.x);
  EXPECT_EQ(small.position.y, window.position.y);
  EXPECT_EQ(small.position.size, 0.3f);
  EXPECT_TRUE(same_bits(small.trail(), window.trail()));
}

// On a plane the surface velocity stays in the surface, so no impact slows either form: they take the same steps
// to rounding, the two-kernel form marking ten times the value.
TEST(DebrisMotion, BothFormsFollowOnePathWhereNothingHitsTheSurface) {
  const std::vector<float> terrain = plane(0.9f, -0.6f);
  single_particle one(terrain, 30.0f, 60.0f, 1.5f), two(terrain, 30.0f, 60.0f, 1.5f);
  for (int step = 0; step < 300 && one.state.active; ++step) {
    one.step(one_kernel_form(one.constants));
    two.step(two_kernel_form(0.3f));
    ASSERT_NEAR(two.position.x, one.position.x, 1e-4f * (1.0f + std::abs(one.position.x))) << step;
    ASSERT_NEAR(two.position.y, one.position.y, 1e-4f * (1.0f + std::abs(one.position.y))) << step;
    const float one_mark = one.trail()[one.cell_of_position()], two_mark = two.trail()[two.cell_of_position()];
    if (one_mark != untouched) ASSERT_NEAR(two_mark, 10.0f * one_mark, 1e-4f * (1.0f + 10.0f * one_mark)) << step;
  }
  EXPECT_GT(one.state.velocity.x * one.state.velocity.x + one.state.velocity.y * one.state.velocity.y, 0.0f);
}

// The motion kernels over the module's buffers: count slots placed, then moved by one form, the kept marks laid
// into a trail of untouched cells.
class MotionKernels : public test_support::frame_fixture {
 protected:
  struct outcome {
    std::vector<DebrisPosition> positions;
    std::vector<DebrisMotionState> states;
    std::vector<float> trail;
  };

  outcome move(const std::vector<float>& terrain, std::uint32_t count, bool two_kernels,
               const Parameters& params = parameters()) {
    sycl::queue queue = test_support::library_queue();
    std::vector<float> heights = terrain;
    outcome result{std::vector<DebrisPosition>(count), std::vector<DebrisMotionState>(count),
                   std::vector<float>(side * side, untouched)};
    {
      DebrisConstants constants = constants_of(params);
      sycl::buffer<DebrisMotionState> states(sycl::range<1>(1024));
      sycl::buffer<DebrisPosition> positions(sycl::range<1>(1024));
      sycl::buffer<DebrisParticle> particles(sycl::range<1>(1024));
      sycl::buffer<float, 2> height(heights.data(), sycl::range<2>(side, side));
      sycl::buffer<std::uint64_t, 2> marks(sycl::range<2>(side, side));
      sycl::buffer<float, 2> trail(result.trail.data(), sycl::range<2>(side, side));
      sycl::buffer<DebrisConstants> block(&constants, sycl::range<1>(1));
      clear_speed_marks(queue, marks);
      launch_placement(queue, states, positions, particles, block, count, 1240250603u);
      const motion_buffers buffers{states, positions, height, marks, block};
      if (two_kernels)
        launch_two_kernel_motion(queue, buffers, count, cell_size_of(params), params.friction, 0);
      else
        launch_motion(queue, buffers, count, cell_size_of(params), 0);
      lay_speed_trail(queue, marks, trail);
      const sycl::host_accessor placed{positions, sycl::read_only};
      const sycl::host_accessor moved{states, sycl::read_only};
      std::copy(placed.data(), placed.data() + count, result.positions.begin());
      std::copy(moved.data(), moved.data() + count, result.states.begin());
    }
    EXPECT_TRUE(same_bits(heights, terrain));
    return result;
  }

  // The batch's placements, as the placement kernel leaves them.
  std::vector<DebrisPosition> placed(std::uint32_t count) {
    sycl::queue queue = test_support::library_queue();
    DebrisConstants constants = constants_of(parameters());
    sycl::buffer<DebrisMotionState> states(sycl::range<1>(1024));
    sycl::buffer<DebrisPosition> positions(sycl::range<1>(1024));
    sycl::buffer<DebrisParticle> particles(sycl::range<1>(1024));
    sycl::buffer<DebrisConstants> block(&constants, sycl::range<1>(1));
    launch_placement(queue, states, positions, particles, block, count, 1240250603u);
    const sycl::host_accessor at{positions, sycl::read_only};
    return {at.data(), at.data() + count};
  }
};

// Particles are independent and the terrain is only read, so every particle ends in the same place; where marks
// meet in a cell, the latest step's mark remains, and of one step's the largest, so the trail is the same bits on
// any thread count and in any work-item order, for either form (the two-kernel form, 4000 launches a batch, under
// one of the orders).
TEST_F(MotionKernels, ParticlesEndAtTheSamePlacesAndMarkTheSameBitsOnAnyThreadCountAndOrder) {
  const std::vector<float> terrain = test_support::rough_tilted_hills(side, side, 9);
  for (const bool two_kernels : {false, true}) {
    SCOPED_TRACE(two_kernels ? "two kernels" : "one kernel");
    outcome single;
    {
      const test_support::thread_count_guard one(1);
      single = move(terrain, 300, two_kernels);
    }
    const auto expect_same = [&](const outcome& other) {
      for (std::size_t i = 0; i < single.positions.size(); ++i) {
        EXPECT_EQ(other.positions[i].x, single.positions[i].x) << i;
        EXPECT_EQ(other.positions[i].y, single.positions[i].y) << i;
        EXPECT_EQ(other.states[i].active, single.states[i].active) << i;
      }
      EXPECT_TRUE(same_bits(other.trail, single.trail, side));
    };
    const test_support::thread_count_guard eight(8);
    if (two_kernels) {
      test_support::with_work_item_order(test_support::work_item_order::shuffled(3),
                                         [&] { expect_same(move(terrain, 300, true)); });
    } else {
      {
        const test_support::thread_count_guard two(2);
        expect_same(move(terrain, 300, false));
      }
      test_support::under_every_work_item_order([&] { expect_same(move(terrain, 300, false)); });
    }
    EXPECT_GT(std::count_if(single.states.begin(), single.states.end(), [](auto& s) { return !s.active; }), 0);
  }
}

// The kept marks against a direct account of every mark: each particle stepped on its own, and per cell the mark
// of the latest step, the largest of that step's, or the untouched value where none landed.
TEST_F(MotionKernels, EachCellKeepsTheLatestStepsLargestMark) {
  const std::vector<float> terrain = test_support::rough_tilted_hills(side, side, 9);
  constexpr std::uint32_t count = 500;
  const outcome moved = move(terrain, count, false);

  std::vector<int> latest_step(side * side, -1);
  std::vector<float> expected(side * side, untouched);
  const DebrisConstants constants = constants_of(parameters());
  const motion_form form = one_kernel_form(constants);
  std::vector<std::uint64_t> unused(side * side);
  const motion_grids grids{terrain.data(), unused.data(), side, batch_stamp(0)};
  int shared_cells = 0;
  for (DebrisPosition at : placed(count)) {
    DebrisMotionState state{{0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, true};
    for (int step = 0; step < motion_steps && state.active; ++step) {
      const float speed =
          form.mark_factor * std::sqrt(state.velocity.x * state.velocity.x + state.velocity.y * state.velocity.y);
      const std::size_t cell = step_particle(state, at, grids, constants, form, static_cast<std::uint32_t>(step)).cell;
      shared_cells += latest_step[cell] == step && expected[cell] != speed;
      if (step > latest_step[cell] || (step == latest_step[cell] && speed > expected[cell])) {
        latest_step[cell] = step;
        expected[cell] = speed;
      }
      move_particle(state, at, time_step, cell_size_of(constants.parameters), constants.parameters.extent);
    }
  }
  EXPECT_TRUE(same_bits(moved.trail, expected, side));
  EXPECT_GT(shared_cells, 0);  // some cells took different marks in one step
}

// On a steep plane every particle leaves within the one-kernel form's steps; the two-kernel form stops each at
// the same first outside position, to rounding.
TEST_F(MotionKernels, TwoKernelFormStopsParticlesWhereTheOneKernelFormDoes) {
  const std::vector<float> terrain = plane(-0.8f, 0.5f);
  const outcome one = move(terrain, 40, false), two = move(terrain, 40, true);
  for (std::size_t i = 0; i < one.positions.size(); ++i) {
    ASSERT_FALSE(one.states[i].active) << i;
    EXPECT_FALSE(two.states[i].active) << i;
    EXPECT_NEAR(two.positions[i].x, one.positions[i].x, 1e-3f) << i;
    EXPECT_NEAR(two.positions[i].y, one.positions[i].y, 1e-3f) << i;
  }
}

}  // namespace
}  // namespace debris

// Particle motion: single particles on fixture terrains, the slope window of small particles, the two motion
// forms agreeing, and the motion kernel ending every particle in the same place on any thread count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <sycl/sycl.hpp>

#include "debris/constants.hpp"
#include "debris/motion.hpp"
#include "debris/motion_launch.hpp"
#include "debris/placement_launch.hpp"
#include "kernels/saturating_conversion.hpp"
#include "tests/support/frame_fixture.hpp"
#include "tests/support/grid_comparison.hpp"
#include "tests/support/terrains.hpp"
#include "tests/support/thread_count_guard.hpp"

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

  motion_grids grids() { return {heights.data(), trail.data(), side}; }
  void run() { run_particle(state, position, grids(), constants, cell_size_of(constants.parameters)); }
  void step(const motion_form& form) {
    step_particle(state, position, grids(), constants, form);
    move_particle(state, position, time_step, cell_size_of(constants.parameters), constants.parameters.extent);
  }
  std::size_t cell_of_position() const {
    return kernels::saturating_index(position.y * constants.cells_per_unit, side) * side +
           kernels::saturating_index(position.x * constants.cells_per_unit, side);
  }

  std::vector<float> heights;
  std::vector<float> trail = std::vector<float>(side * side, untouched);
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
    EXPECT_EQ(p.trail[p.cell_of_position()], 0.0f);
    EXPECT_EQ(std::count(p.trail.begin(), p.trail.end(), untouched), side * side - 1);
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
  const std::vector<float> trail = p.trail;
  p.run();
  EXPECT_FALSE(p.state.active);
  EXPECT_EQ(p.position.x, stopped_at.x);
  EXPECT_TRUE(same_bits(p.trail, trail));
  EXPECT_GT(*std::max_element(trail.begin(), trail.end()), 0.0f);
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
  EXPECT_TRUE(same_bits(small.trail, window.trail));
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
    const float one_mark = one.trail[one.cell_of_position()], two_mark = two.trail[two.cell_of_position()];
    if (one_mark != untouched) ASSERT_NEAR(two_mark, 10.0f * one_mark, 1e-4f * (1.0f + 10.0f * one_mark)) << step;
  }
  EXPECT_GT(one.state.velocity.x * one.state.velocity.x + one.state.velocity.y * one.state.velocity.y, 0.0f);
}

// The motion kernels over the module's buffers: count slots placed, then moved by one form.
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
      sycl::buffer<float, 2> trail(result.trail.data(), sycl::range<2>(side, side));
      sycl::buffer<DebrisConstants> block(&constants, sycl::range<1>(1));
      launch_placement(queue, states, positions, particles, block, count, 1240250603u);
      const motion_buffers buffers{states, positions, height, trail, block};
      if (two_kernels)
        launch_two_kernel_motion(queue, buffers, count, cell_size_of(params), params.friction);
      else
        launch_motion(queue, buffers, count, cell_size_of(params));
      const sycl::host_accessor placed{positions, sycl::read_only};
      const sycl::host_accessor moved{states, sycl::read_only};
      std::copy(placed.data(), placed.data() + count, result.positions.begin());
      std::copy(moved.data(), moved.data() + count, result.states.begin());
    }
    EXPECT_TRUE(same_bits(heights, terrain));
    return result;
  }
};

// Particles are independent and the terrain is only read, so every particle ends in the same place; marks that
// meet in a cell may leave either value, but the same cells are marked.
TEST_F(MotionKernels, ParticlesEndAtTheSamePlacesOnAnyThreadCount) {
  const std::vector<float> terrain = test_support::rough_tilted_hills(side, side, 9);
  outcome single;
  {
    const test_support::thread_count_guard one(1);
    single = move(terrain, 300, false);
  }
  const outcome several = move(terrain, 300, false);
  for (std::size_t i = 0; i < single.positions.size(); ++i) {
    EXPECT_EQ(several.positions[i].x, single.positions[i].x) << i;
    EXPECT_EQ(several.positions[i].y, single.positions[i].y) << i;
    EXPECT_EQ(several.states[i].active, single.states[i].active) << i;
  }
  for (std::size_t cell = 0; cell < single.trail.size(); ++cell) {
    EXPECT_EQ(several.trail[cell] == untouched, single.trail[cell] == untouched) << cell;
    EXPECT_TRUE(single.trail[cell] == untouched || single.trail[cell] >= 0.0f) << cell;
  }
  EXPECT_GT(std::count_if(single.states.begin(), single.states.end(), [](auto& s) { return !s.active; }), 0);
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

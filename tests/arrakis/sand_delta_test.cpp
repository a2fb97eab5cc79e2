// The application of a mover's pending change, in fixed point: sand takes it unclamped, the surface is rebuilt
// over the bedrock and the change is cleared.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "arrakis/sand_delta.hpp"
#include "arrakis/sand_delta_launch.hpp"
#include "grid_fixture.hpp"
#include "kernels/scaled_fixed_point_sums.hpp"
#include "tests/support/terrains.hpp"

namespace arrakis {
namespace {

// Each case traces sand + change = new sand, then new sand + bedrock = height; for example 0.5 - 2
// = -1.5 and -1.5 + 3 = 1.5. The old height is never read.
TEST(SandDelta, SandTakesTheChangeAndTheSurfaceIsRebuilt) {
  const struct {
    float sand, delta, bedrock, old_height;
    float new_sand, new_height;
  } cases[] = {
      {1.0f, 0.25f, 10.0f, 11.0f, 1.25f, 11.25f},
      {1.0f, 0.0f, 10.0f, -99.0f, 1.0f, 11.0f},  // a zero change still rebuilds the surface
      {0.5f, -2.0f, 3.0f, 3.5f, -1.5f, 1.5f},    // not clamped: the surface falls below the bedrock
      {0.0f, 0.0f, -4.0f, 0.0f, 0.0f, -4.0f},
  };
  // The exact comparisons need the changes 0.25, 0 and -2 to come back from units unrounded.
  const kernels::fixed_point_scale scale = kernels::fixed_point_scale::for_terms(2.0f, 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.sand << " + " << c.delta << " over " << c.bedrock);
    float sand = c.sand, height = c.old_height;
    std::int64_t delta = scale.units_of(c.delta);
    const float bedrock = c.bedrock;
    // Index 0 with pointers to single values treats each case as a one-cell grid.
    apply_sand_delta_at(0, &sand, &delta, &height, &bedrock, scale);
    EXPECT_EQ(sand, c.new_sand);
    EXPECT_EQ(height, c.new_height);
    EXPECT_EQ(delta, 0);
  }
}

class SandDeltaKernel : public dune_kernels {};

TEST_F(SandDeltaKernel, AppliesEveryCell) {
  constexpr std::uint32_t side = 40;
  std::vector<float> sand = test_support::noisy_hills(side, side, 1, 1.0f);
  const std::vector<float> change = test_support::noisy_hills(side, side, 2, 0.1f);
  std::vector<float> bedrock = test_support::noisy_hills(side, side, 3, 5.0f);
  // Heights start at 1e30, so any cell the kernel skips fails the height check.
  std::vector<float> height(sand.size(), 1e30f);
  const std::vector<float> sand_before = sand;
  const kernels::fixed_point_scale scale = kernels::fixed_point_scale::for_terms(0.1f, 8);
  std::vector<std::int64_t> units(sand.size());
  for (std::size_t i = 0; i < units.size(); ++i) units[i] = scale.units_of(change[i]);
  // The grid holds both the pending units and the scale that the kernel reads, so both are copied
  // in before the launch.
  const sand_delta_grid delta(sycl::range<2>(side, side), queue);
  queue.memcpy(delta.units->data, units.data(), units.size() * sizeof(std::int64_t));
  queue.copy(&scale, delta.scale->data, 1);
  launch_apply_sand_delta(queue, over(sand, side), delta, over(height, side), over(bedrock, side));
  // Filled with -1, so a missed copy or an uncleared cell cannot pass as zero.
  std::vector<std::int64_t> cleared(units.size(), -1);
  queue.memcpy(cleared.data(), delta.units->data, units.size() * sizeof(std::int64_t));
  // The launch and copies are only submitted; the host vectors may be read only after this wait.
  queue.wait();
  for (std::size_t i = 0; i < sand.size(); ++i) {
    // Sand gains the change as read back from its units, not the float it came from; the next
    // check bounds that rounding.
    ASSERT_EQ(sand[i], sand_before[i] + scale.value_of(units[i])) << i;
    ASSERT_NEAR(scale.value_of(units[i]), change[i], 1e-7f * 0.1f) << i;
    ASSERT_EQ(height[i], sand[i] + bedrock[i]) << i;
    ASSERT_EQ(cleared[i], 0) << i;
  }
}

}  // namespace
}  // namespace arrakis

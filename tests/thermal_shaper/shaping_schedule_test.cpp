/*
 * Checks the shaping schedule's planning functions against worked numbers: how deep the level
 * pyramid goes and how heavily its coarsest level is weighted, how strength and level count
 * rescale the pass budget, and how many passes each level gets with its last pass's weight and
 * convexity weight. Each test walks a table of cases, and SCOPED_TRACE names the case that fails.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "thermal_shaper/parameters.hpp"
#include "thermal_shaper/shaping_schedule.hpp"

namespace {

using namespace thermal_shaper;

// Square grids are made by passing width as height; the other four fields are fixed at 1 so that
// only scale and level span move the ratio.
Parameters parameters(std::int32_t width, std::int32_t height, float scale, float level_span) {
  return {width, height, scale, 1.0f, level_span, 1.0f, 1.0f, 1.0f};
}

// The ratio in the case comments is width x level_span / scale, e.g. 1024 x 100 / 1000 = 102.4; a
// ratio of 0 leaves no level and no fraction.
TEST(PyramidDepth, WorkedExamples) {
  const struct {
    std::int32_t width;
    float level_span, scale;
    std::int32_t coarser_levels;
    float fraction;
  } cases[] = {
      {1024, 100, 1000, 6, 0.678072f},  // ratio 102.4: seven levels
      {1024, 1, 1024, 0, 0.238406f},    // ratio 1: depth 0 smoothed to tanh(-1) + 1
      {512, 1, 1000, 0, 0.038471f},     // ratio 0.512
      {1024, 0, 1000, 0, 0.0f},         // ratio 0: no level gets a pass
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.level_span) + " / " + std::to_string(c.scale));
    const pyramid_depth depth =
        plan_pyramid_depth(depth_ratio(parameters(c.width, c.width, c.scale, c.level_span)), c.width, c.width);
    EXPECT_EQ(depth.coarser_levels, c.coarser_levels);
    EXPECT_NEAR(depth.fraction, c.fraction, 1e-6f);
  }
}

// Just below a whole depth the coarsest level is almost fully weighted; at the whole depth it is fully weighted,
// and just above it a new coarsest level starts from almost nothing.
TEST(PyramidDepth, WholeDepthWeighsItsCoarsestLevelFully) {
  // nextafter takes the float one step either side of 8, so these cases straddle a whole depth by
  // the smallest possible amount.
  const pyramid_depth below = plan_pyramid_depth(std::nextafter(8.0f, 0.0f), 1024, 1024);
  const pyramid_depth whole = plan_pyramid_depth(8.0f, 1024, 1024);
  const pyramid_depth above = plan_pyramid_depth(std::nextafter(8.0f, 16.0f), 1024, 1024);
  EXPECT_EQ(below.coarser_levels, 2);
  EXPECT_GT(below.fraction, 0.999999f);
  EXPECT_EQ(whole.coarser_levels, 2);
  EXPECT_EQ(whole.fraction, 1.0f);
  EXPECT_EQ(above.coarser_levels, 3);
  EXPECT_LT(above.fraction, 1e-6f);
  EXPECT_EQ(plan_pyramid_depth(2.0f, 64, 64).fraction, 1.0f) << "a depth of exactly 1: the root alone, fully weighted";
}

// Every coarser level keeps at least 2 rows and columns; a bounded pyramid's coarsest level is fully weighted.
TEST(PyramidDepth, BoundedByTheShorterSide) {
  // The case comments halve the side per level with truncation (9 -> 4 -> 2) and stop before a
  // side of 1; a huge ratio shows where the bound stops the pyramid.
  const struct {
    std::int32_t width, height;
    float ratio;
    pyramid_depth expected;
  } cases[] = {
      {1024, 8, 1e6f, {2, 1.0f}},     // 8 -> 4 -> 2
      {9, 1000, 1e6f, {2, 1.0f}},     // 9 -> 4 -> 2
      {3, 3, 1e6f, {0, 1.0f}},        // 1 x 1 would be too small
      {1, 4096, 1e6f, {0, 1.0f}},     // one column
      {4, 4, 3.0f, {1, 0.5849625f}},  // within the bound: log2(3) = 1.58
      {1024, 1024, 3.0e38f, {9, 1.0f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const pyramid_depth depth = plan_pyramid_depth(c.ratio, c.width, c.height);
    EXPECT_EQ(depth.coarser_levels, c.expected.coarser_levels);
    EXPECT_NEAR(depth.fraction, c.expected.fraction, 1e-6f);
  }
}

// Strength 0 and -0 give the same budget, and with no coarser levels the budget stays 64 whatever
// the strength.
TEST(PassBudget, WorkedExamples) {
  const struct {
    float strength;
    std::int32_t coarser_levels;
    float budget;
  } cases[] = {
      {1.0f, 3, 34.133335f}, {0.0f, 5, 48.011723f}, {-0.0f, 5, 48.011723f},
      {3.0f, 3, 16.0f},      {0.0f, 0, 64.0f},      {7.5f, 0, 64.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.strength) + " with " + std::to_string(c.coarser_levels) + " coarser levels");
    EXPECT_FLOAT_EQ(rescaled_pass_budget(c.strength, c.coarser_levels), c.budget);
  }
}

// The table fits a pass count of budget x 2^-(levels_below - 1 + fraction) with a partial last
// pass, e.g. 10 / 2^0.5 = 7.07 gives 8 passes weighted 0.0710678 last, and a convexity weight of
// 1.5 raised to that same power.
TEST(LevelPasses, CountsAndWeights) {
  const struct {
    const char* what;
    std::int32_t levels_below;
    float fraction, budget;
    level_passes expected;
  } cases[] = {
      {"coarsest level gets the fraction of the budget", 0, 0.25f, 64.0f, {16, 0.0f, 1.0f}},
      {"no fraction, no pass", 0, 0.0f, 64.0f, {0, 0.0f, 1.0f}},
      {"less than one pass", 0, 0.01f, 64.0f, {1, 0.64f, 1.0f}},
      {"one level below, fully weighted: half the budget", 1, 1.0f, 10.0f, {5, 0.0f, 1.5f}},
      {"two levels below: a quarter", 2, 1.0f, 10.0f, {3, 0.5f, 2.25f}},
      {"one level below a half-weighted level", 1, 0.5f, 10.0f, {8, 0.0710678f, 1.2247449f}},
      {"three levels below a half-weighted level", 3, 0.5f, 10.0f, {2, 0.7677670f, 2.7556759f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const level_passes passes = plan_level_passes(c.levels_below, c.fraction, c.budget);
    EXPECT_EQ(passes.count, c.expected.count);
    EXPECT_NEAR(passes.last_weight, c.expected.last_weight, 1e-5f);
    EXPECT_NEAR(passes.convexity_weight, c.expected.convexity_weight, 1e-5f);
  }
}

}  // namespace

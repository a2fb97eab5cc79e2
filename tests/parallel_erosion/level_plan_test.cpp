// The pyramid plan: level counts, level weights and the feature-size limit.
#include <gtest/gtest.h>

#include <cmath>

#include "parallel_erosion/level_plan.hpp"

namespace parallel_erosion {
namespace {

TEST(LevelPlanTest, WorkedExampleHasSixLevelsWithTheirWeights) {
  const float feature = limited_feature_size(100.0f, 1000.0f);
  EXPECT_EQ(feature, 100.0f);  // r = 0.1 lies below the soft limit
  const float scale = scale_log2_of(feature, 1024, 1000.0f);
  EXPECT_NEAR(scale, std::log2(51.2), 1e-5);
  EXPECT_EQ(planned_level_count(scale, {1024, 1024}), 6);
  const float fraction = coarsest_fraction(scale);
  EXPECT_NEAR(fraction, 0.678, 1e-3);

  // From the coarsest level (no levels done) to the root.
  const double weights[] = {0.678, 1, 1, 0.9921, 0.7601, 0.4649};
  constexpr float iterations = 10000.0f;
  for (int done = 0; done < 6; ++done) {
    SCOPED_TRACE(done);
    EXPECT_NEAR(level_iterations(iterations, done, fraction), weights[done] * iterations, 1.0);
  }
}

TEST(LevelPlanTest, FeatureSizeIsLimitedSoftlyAboveAFifthOfTheTerrain) {
  EXPECT_NEAR(limited_feature_size(1000.0f, 1000.0f), 337.93104f, 1e-3f);
  EXPECT_NEAR(limited_feature_size(200.0f, 1000.0f), 200.0f, 1e-3f);  // continuous at the knee
  EXPECT_LT(limited_feature_size(1000.0f, 1.0f), 0.36666667f);
  EXPECT_LE(limited_feature_size(1e30f, 1.0f), 0.36666667f);
}

TEST(LevelPlanTest, ASpanBelowOneRunsTheRootAloneWithItsFraction) {
  EXPECT_EQ(planned_level_count(0.5f, {1024, 1024}), 1);
  EXPECT_NEAR(coarsest_fraction(0.5f), std::exp(-0.5), 1e-6);
  EXPECT_EQ(level_iterations(100.0f, 0, coarsest_fraction(0.5f)), 61);  // ceil(60.65)
  EXPECT_EQ(coarsest_fraction(3.0f), 1.0f);                             // a whole span weighs the coarsest fully
  EXPECT_EQ(planned_level_count(-INFINITY, {64, 64}), 1);               // a feature size of 0
}

TEST(LevelPlanTest, EveryLevelKeepsTwoRowsAndColumns) {
  struct grid_case {
    std::size_t rows, columns;
    std::int32_t deepest;
  };
  for (const grid_case c :
       {grid_case{1024, 1024, 10}, {3, 4096, 1}, {4, 4096, 2}, {1, 1, 1}, {1025, 1025, 10}, {7, 9, 2}}) {
    SCOPED_TRACE(std::to_string(c.rows) + " x " + std::to_string(c.columns));
    EXPECT_EQ(planned_level_count(40.0f, {c.rows, c.columns}), c.deepest);
  }
}

TEST(LevelPlanTest, IterationCountsStayInTheThirtyTwoBitRange) {
  EXPECT_EQ(level_iterations(1e20f, 1, 1.0f), INT32_MAX);
  EXPECT_EQ(level_iterations(-5.0f, 1, 1.0f), 0);
  EXPECT_EQ(level_iterations(0.0f, 3, 0.5f), 0);
}

TEST(LevelPlanTest, StrengthsAreUnscaledOnTheCoarsestLevels) {
  const level_strengths coarsest = strengths_of_level(2.0f, 3.0f, 100.0f, 0, 0.5f);
  EXPECT_EQ(coarsest.erosion_strength, 2.0f);
  EXPECT_EQ(coarsest.shape_strength, 3.0f);
  EXPECT_EQ(coarsest.shape_gain, 1.0f);
  // Finer levels erode less and smooth with a larger gain, about a factor 0.6 and 2 per level.
  const level_strengths fine = strengths_of_level(2.0f, 3.0f, 100.0f, 5, 0.5f);
  EXPECT_NEAR(fine.erosion_strength / 2.0f, std::pow(0.6, 3.5 - 0.8333333 + 0.8333333 * std::exp(-1.2 * 3.5)), 1e-5);
  EXPECT_NEAR(fine.shape_gain, std::pow(2.0, 4.5 - 0.1 + 0.1 * std::exp(-45.0)), 1e-3);
  EXPECT_EQ(fine.shape_strength, 3.0f);  // no fading with a shape scale of 0
  // A shape scale fades shaping on levels finer than it.
  EXPECT_LT(strengths_of_level(2.0f, 3.0f, 1.0f, 5, 0.5f).shape_strength, 3.0f * 0.4f * 0.4f);
}

}  // namespace
}  // namespace parallel_erosion

// Rendering one particle's path: carried material, the carved heights and each point's contribution.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "parallel_erosion/path_rendering.hpp"

namespace parallel_erosion {
namespace {

struct contribution {
  int point;
  float value;
  std::int32_t weight;
};

path_constants constants(float erosion_strength, float capacity_blend) {
  return {/*slope_scale*/ 2.0f,
          /*cell_size*/ 0.5f,
          erosion_strength,
          erosion_strength,
          /*slope_factor*/ 1.0f,
          /*tan_slope_limit*/ 1.0f,
          /*tan_flat*/ 0.1f,
          /*tan_band*/ 0.4f,
          0.5f,
          0.5f,
          capacity_blend};
}

// A particle as a flow launch leaves it: n points at the given heights, carved and previous height at the first.
Particle launched(const std::vector<float>& heights, float sediment = 0.0f) {
  Particle p{};
  p.steps = static_cast<std::int32_t>(heights.size());
  for (std::size_t k = 0; k < heights.size(); ++k) {
    p.heights[k] = heights[k];
    p.path[k] = {static_cast<float>(k) + 1.5f, 2.5f};
  }
  p.carved_height = p.previous_height = heights.empty() ? 0.0f : heights[0];
  p.sediment = sediment;
  return p;
}

std::vector<contribution> render(Particle& p, const path_constants& k) {
  std::vector<contribution> out;
  render_path(p, k, [&](int point, float value, std::int32_t weight) { out.push_back({point, value, weight}); });
  return out;
}

TEST(PathRenderingTest, AParticleWithoutPointsIsLeftAsItWas) {
  Particle p = launched({}, 0.7f);
  p.carved_height = 4.0f;
  EXPECT_TRUE(render(p, constants(1.0f, 0.5f)).empty());
  EXPECT_EQ(p.sediment, 0.7f);
  EXPECT_EQ(p.carved_height, 4.0f);
}

TEST(PathRenderingTest, OnePointCarvesTheConstantDepthAndCountsAsBothEnds) {
  // With the whole capacity blend the depth is 0.15 x erosion strength x cell size, whatever the slope.
  Particle p = launched({2.0f});
  const std::vector<contribution> c = render(p, constants(4.0f, 1.0f));
  const float depth = 0.15f * 4.0f * 0.5f;
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].weight, 1);
  EXPECT_NEAR(c[0].value, -0.5f * depth, 1e-6f);
  EXPECT_NEAR(p.carved_height, 2.0f - depth, 1e-6f);
  EXPECT_NEAR(p.sediment, depth, 1e-6f);  // what it carved, it carries
  EXPECT_EQ(p.previous_height, 2.0f);
}

TEST(PathRenderingTest, InnerPointsWeighTwiceTheEnds) {
  Particle p = launched({5.0f, 4.0f, 3.0f, 2.0f});
  const std::vector<contribution> c = render(p, constants(0.5f, 0.2f));
  ASSERT_EQ(c.size(), 4u);
  EXPECT_EQ(c[0].weight, 1);
  EXPECT_EQ(c[1].weight, 2);
  EXPECT_EQ(c[2].weight, 2);
  EXPECT_EQ(c[3].weight, 1);
  EXPECT_GE(p.sediment, 0.0f);
}

TEST(PathRenderingTest, AStuckParticleDilutesWithZerosOrItsRises) {
  Particle p = launched({5.0f, 4.0f, 4.5f});
  p.stuck = true;
  p.rises[2] = 0.5f;
  const std::vector<contribution> c = render(p, constants(0.5f, 0.2f));
  ASSERT_EQ(c.size(), 3u);
  for (const contribution& each : c) EXPECT_EQ(each.weight, 1);
  EXPECT_EQ(c[0].value, 0.0f);
  EXPECT_EQ(c[1].value, 0.0f);
  EXPECT_EQ(c[2].value, 0.5f);
}

TEST(PathRenderingTest, AHeightAboveThePreviousKeepsFivePercentOfItsExcess) {
  // Nothing carved (no strength) and the point one step back 1 lower: the new height 1 is pulled to 0.05.
  Particle p = launched({1.0f}, 3.0f);
  p.previous_height = 0.0f;
  render(p, constants(0.0f, 0.0f));
  EXPECT_NEAR(p.carved_height, 0.05f, 1e-6f);
  EXPECT_EQ(p.previous_height, 1.0f);  // the carved height held before the point
}

TEST(PathRenderingTest, ALoweringLoadsTheParticle) {
  // Nothing carved, the point pulled back 0.95 below its height: the particle takes up what the point lost.
  Particle p = launched({1.0f}, 0.5f);
  p.previous_height = 0.0f;
  render(p, constants(0.0f, 0.0f));
  EXPECT_NEAR(p.sediment, 0.5f + 0.95f, 1e-6f);
}

TEST(PathRenderingTest, AHollowFillsFromTheLoadAndARiseReleasesMoreThanItGains) {
  // Over a 1, 0, 1 path with a load of 0.1: the first point drops 0.2 (load 0.3), the hollow fills by the whole
  // load (0.3, releasing 1.05 x 0.3, so the load empties) and the last point drops 0.65 (load 0.65).
  Particle p = launched({1.0f, 0.0f, 1.0f}, 0.1f);
  const std::vector<contribution> c = render(p, constants(0.0f, 0.0f));
  ASSERT_EQ(c.size(), 3u);
  EXPECT_NEAR(c[0].value, 0.5f * -0.2f, 1e-6f);
  EXPECT_NEAR(c[1].value, 2.0f * 0.3f, 1e-6f);
  EXPECT_NEAR(c[2].value, 0.5f * -0.65f, 1e-6f);
  EXPECT_NEAR(p.sediment, 0.65f, 1e-6f);
}

}  // namespace
}  // namespace parallel_erosion

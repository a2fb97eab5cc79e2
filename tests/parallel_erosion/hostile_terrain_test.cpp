// Runs over heights that no terrain has (NaN, infinities) or that the shaping drives out of range: every run
// returns. A run that does not is caught by the tests' time limit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "erosion_test_support.hpp"
#include "frame/queues.hpp"

namespace parallel_erosion {
namespace {

using erosion_test::host_a;

constexpr float infinity = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// A record with carving, deposition and no shaping, over a 1000-unit world 100 units high.
Parameters hostile_parameters(std::int32_t size, float iterations) {
  return {.width = size,
          .height = size,
          .terrain_size = 1000.0f,
          .height_scale = 100.0f,
          .feature_size = 100.0f,
          .iterations = iterations,
          .seed = 1234,
          .erosion_strength = 0.5f,
          .shape_factor = 1.0f,
          .slope_factor = 1.0f,
          .slope_limit_angle = 45.0f,
          .flat_deposition = 0.1f,
          .flat_angle = 5.0f,
          .band_deposition = 0.1f,
          .band_angle = 30.0f,
          .capacity_blend = 0.5f};
}

// A plane rising along the rows, 0.01 per column.
std::vector<float> plane(std::int32_t size) {
  std::vector<float> heights(static_cast<std::size_t>(size) * size);
  for (std::size_t i = 0; i < heights.size(); ++i) heights[i] = 0.01f * static_cast<float>(i % size);
  return heights;
}

// Smooth hills with heights in [0, 1].
std::vector<float> hills(std::int32_t size) {
  std::vector<float> heights(static_cast<std::size_t>(size) * size);
  for (std::int32_t y = 0; y < size; ++y)
    for (std::int32_t x = 0; x < size; ++x)
      heights[static_cast<std::size_t>(y) * size + x] =
          0.5f + 0.25f * std::sin(0.2f * static_cast<float>(x)) + 0.25f * std::cos(0.15f * static_cast<float>(y));
  return heights;
}

class HostileTerrainTest : public erosion_test::erosion_fixture {
 protected:
  sycl::queue queue = erosion_test::library_queue();

  RunStatus run(std::vector<float>& heights, const Parameters& p) {
    std::vector<float> flow(heights.size()), deposition(heights.size()), erosion(heights.size());
    const Callbacks record = host_a::run_record();
    return ParallelErosionSimulation(handle_of(&queue), heights.data(), nullptr, flow.data(), deposition.data(),
                                     nullptr, erosion.data(), &p, &record);
  }
};

TEST_F(HostileTerrainTest, HeightsOfNaNEnd) {
  std::vector<float> heights(64, nan);
  EXPECT_EQ(run(heights, hostile_parameters(8, 1.0f)), RUN_FINISHED);
}

TEST_F(HostileTerrainTest, HeightsOfNaNEndWhenTheHostCancels) {
  host_a::cancel_answer = true;
  std::vector<float> heights(64, nan);
  EXPECT_EQ(run(heights, hostile_parameters(8, 1.0f)), RUN_CANCELLED);
  EXPECT_EQ(host_a::cancel_queries, 1);
}

TEST_F(HostileTerrainTest, OneNonFiniteCellInAPlaneEnds) {
  for (const float value : {nan, infinity, -infinity}) {
    SCOPED_TRACE(std::to_string(value));
    std::vector<float> heights = plane(48);
    heights[24 * 48 + 24] = value;
    EXPECT_EQ(run(heights, hostile_parameters(48, 16.0f)), RUN_FINISHED);
  }
}

TEST_F(HostileTerrainTest, NonFiniteCellsAllOverAPlaneEnd) {
  std::vector<float> heights = plane(48);
  const float values[] = {nan, infinity, -infinity};
  for (std::size_t i = 0; i < heights.size(); i += 37) heights[i] = values[i % 3];
  EXPECT_EQ(run(heights, hostile_parameters(48, 16.0f)), RUN_FINISHED);
}

// Shaping strong enough to make the heights grow without bound is refused (ErosionRunTest); heights far beyond any
// terrain overflow the slope arithmetic under the strongest shaping accepted, and the run still ends.
TEST_F(HostileTerrainTest, HeightsBeyondAnyTerrainEnd) {
  Parameters p = hostile_parameters(48, 30.0f);
  p.shape_strength = 1.0f;
  std::vector<float> heights = hills(48);
  for (float& h : heights) h *= 1e30f;
  EXPECT_EQ(run(heights, p), RUN_FINISHED);
}

}  // namespace
}  // namespace parallel_erosion

// The erosion record's refusal and memory estimate.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "examples/erosion_parameters.hpp"
#include "parallel_erosion/parameters.hpp"

namespace parallel_erosion {
namespace {

using text = std::optional<std::string_view>;

constexpr float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();

Parameters usable() { return erosion_parameters(64, 48, 1000.0f, 200.0f, 100.0f, 6.0f, 42); }

TEST(ErosionParameters, EachBadFieldGivesItsText) {
  const text size = "width and height must be positive", finite = "every parameter must be a finite number";
  const struct {
    const char* what;
    void (*spoil)(Parameters&);
    text reason;
  } cases[] = {
      {"width 0", [](Parameters& p) { p.width = 0; }, size},
      {"negative height", [](Parameters& p) { p.height = -4; }, size},
      {"NaN terrain size", [](Parameters& p) { p.terrain_size = nan; }, finite},
      {"infinite height scale", [](Parameters& p) { p.height_scale = inf; }, finite},
      {"NaN feature size", [](Parameters& p) { p.feature_size = nan; }, finite},
      {"infinite iterations", [](Parameters& p) { p.iterations = inf; }, finite},
      {"NaN erosion strength", [](Parameters& p) { p.erosion_strength = nan; }, finite},
      {"NaN shape strength", [](Parameters& p) { p.shape_strength = nan; }, finite},
      {"NaN shape factor", [](Parameters& p) { p.shape_factor = nan; }, finite},
      {"infinite shape scale", [](Parameters& p) { p.shape_scale = inf; }, finite},
      {"NaN slope factor", [](Parameters& p) { p.slope_factor = nan; }, finite},
      {"NaN slope limit angle", [](Parameters& p) { p.slope_limit_angle = nan; }, finite},
      {"infinite flat deposition", [](Parameters& p) { p.flat_deposition = -inf; }, finite},
      {"NaN flat angle", [](Parameters& p) { p.flat_angle = nan; }, finite},
      {"NaN band deposition", [](Parameters& p) { p.band_deposition = nan; }, finite},
      {"NaN band angle", [](Parameters& p) { p.band_angle = nan; }, finite},
      {"NaN capacity blend", [](Parameters& p) { p.capacity_blend = nan; }, finite},
      {"terrain size 0", [](Parameters& p) { p.terrain_size = 0.0f; }, "terrain_size must be positive"},
      {"negative terrain size", [](Parameters& p) { p.terrain_size = -1.0f; }, "terrain_size must be positive"},
      {"height scale 0", [](Parameters& p) { p.height_scale = 0.0f; }, "height_scale must be positive"},
      {"negative feature size", [](Parameters& p) { p.feature_size = -1.0f; }, "feature_size must not be negative"},
      {"negative shape scale", [](Parameters& p) { p.shape_scale = -0.5f; }, "shape_scale must not be negative"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Parameters p = usable();
    c.spoil(p);
    EXPECT_EQ(refusal(p), c.reason);
  }
}

TEST(ErosionParameters, GoodRecordsAreAccepted) {
  const struct {
    const char* what;
    void (*change)(Parameters&);
  } cases[] = {
      {"as the example host fills it", [](Parameters&) {}},
      {"one cell", [](Parameters& p) { p.width = p.height = 1; }},
      {"reserved fields hold anything", [](Parameters& p) { p.reserved20 = nan, p.reserved40 = -inf; }},
      {"feature size and shape scale 0", [](Parameters& p) { p.feature_size = p.shape_scale = 0.0f; }},
      {"negative zero feature size", [](Parameters& p) { p.feature_size = -0.0f; }},
      {"negative strengths and angles", [](Parameters& p) { p.erosion_strength = p.band_angle = -3.0f; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Parameters p = usable();
    c.change(p);
    EXPECT_EQ(refusal(p), std::nullopt);
  }
}

TEST(ErosionParameters, MemoryEstimateIsTwentyBytesPerCellSaturated) {
  constexpr std::int32_t most = std::numeric_limits<std::int32_t>::max();
  const struct {
    std::int32_t width, height;
    std::uint64_t bytes;
  } cases[] = {
      {1, 1, 20},
      {64, 48, 61440},
      {2048, 2048, 83886080},
      {most, 429496729, 18446744039349813260u},  // the largest below 2^64 with this width
      {most, 429496730, std::numeric_limits<std::uint64_t>::max()},
      {most, most, std::numeric_limits<std::uint64_t>::max()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    Parameters p = usable();
    p.width = c.width;
    p.height = c.height;
    EXPECT_EQ(memory_estimate(p), c.bytes);
  }
}

}  // namespace
}  // namespace parallel_erosion

// The erosion record's refusal and memory estimate.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "host_kit/demo_parameters.hpp"
#include "host_kit/erosion_parameters.hpp"
#include "parallel_erosion/parameters.hpp"
#include "tests/support/refusal_table.hpp"

namespace parallel_erosion {
namespace {

using text = std::optional<std::string_view>;

// Quiet NaN and positive infinity fill the finiteness cases; the flat deposition case uses -inf,
// so both signs of infinity reach the finiteness check.
constexpr float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();

// The base record every case copies and changes. It must itself be accepted, which the first
// accepted case checks, so any refusal a case gets comes from the fields it changes.
Parameters usable() { return erosion_parameters(64, 48, 1000.0f, 200.0f, 100.0f, 6.0f, 42); }

// The floats next to the edges of the ranges.
const float below_zero = -std::numeric_limits<float>::denorm_min(), above_one = std::nextafter(1.0f, 2.0f);

// A feature size of 0 leaves the root alone, with a smoothing gain of 1 and the full shape strength: the shaping's
// strength is shape_strength, and its smoothing weight shape_strength x 0.02 x (1 - shape_factor).
Parameters single_level() {
  Parameters p = usable();
  // Only the feature size changes, so every other field stays accepted and a case built on this
  // record can only be refused for its shaping fields.
  p.feature_size = 0.0f;
  return p;
}

// Each row gives a name, a change applied to a copy of usable() and the text refusal must return.
// A NaN terrain size or a -inf flat deposition also breaks that field's range rule, yet gets the
// finiteness text, so the finiteness check wins over the range checks.
TEST(ErosionParameters, EachBadFieldGivesItsText) {
  const text size = "width and height must be positive", finite = "every parameter must be a finite number";
  // below_zero is the smallest negative float, so the range rules refuse any value below zero,
  // however close. The accepted cases show that -0.0 passes.
  const test_support::refusal_case<Parameters> cases[] = {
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
      {"negative erosion strength", [](Parameters& p) { p.erosion_strength = below_zero; },
       "erosion_strength must not be negative"},
      {"capacity blend below 0", [](Parameters& p) { p.capacity_blend = below_zero; },
       "capacity_blend must lie within [0, 1]"},
      {"capacity blend above 1", [](Parameters& p) { p.capacity_blend = above_one; },
       "capacity_blend must lie within [0, 1]"},
      {"negative flat deposition", [](Parameters& p) { p.flat_deposition = below_zero; },
       "flat_deposition must not be negative"},
      {"negative band deposition", [](Parameters& p) { p.band_deposition = below_zero; },
       "band_deposition must not be negative"},
  };
  // refusal returns an optional text: nullopt means the record is accepted, otherwise the first
  // reason found.
  test_support::expect_refusals(usable(), cases, [](const Parameters& p) { return refusal(p); });
}

// These edges pass: one cell, NaN and -inf in the reserved fields, zero and -0.0 strengths,
// negative angles and shape strength, a blend of exactly 1 and strengths near the float maximum.
TEST(ErosionParameters, GoodRecordsAreAccepted) {
  const test_support::refusal_case<Parameters> cases[] = {
      {"as the example host fills it", [](Parameters&) {}, std::nullopt},
      {"one cell", [](Parameters& p) { p.width = p.height = 1; }, std::nullopt},
      {"reserved fields hold anything", [](Parameters& p) { p.reserved20 = nan, p.reserved40 = -inf; }, std::nullopt},
      {"feature size and shape scale 0", [](Parameters& p) { p.feature_size = p.shape_scale = 0.0f; }, std::nullopt},
      {"negative zero feature size", [](Parameters& p) { p.feature_size = -0.0f; }, std::nullopt},
      {"negative angles and shape strength",
       [](Parameters& p) { p.slope_limit_angle = p.flat_angle = p.band_angle = p.shape_strength = -3.0f; },
       std::nullopt},
      {"strengths, rates and blend 0",
       [](Parameters& p) { p.erosion_strength = p.flat_deposition = p.band_deposition = p.capacity_blend = 0.0f; },
       std::nullopt},
      {"negative zeros",
       [](Parameters& p) { p.erosion_strength = p.flat_deposition = p.band_deposition = p.capacity_blend = -0.0f; },
       std::nullopt},
      {"capacity blend 1 and large strengths",
       [](Parameters& p) { p.capacity_blend = 1.0f, p.erosion_strength = p.flat_deposition = 3e38f; }, std::nullopt},
  };
  // The same comparison as the refusals, with every expected text nullopt.
  test_support::expect_refusals(usable(), cases, [](const Parameters& p) { return refusal(p); });
}

// Every level that runs iterations shapes with a strength of at most 1 and a smoothing weight within the explicit
// diffusion step's bound, about 1.4142.
TEST(ErosionParameters, TheShapingOfEveryLevelStaysStable) {
  // Two different texts, so each case shows which bound failed: the strength cap or the smoothing
  // weight.
  const text strength = "shape_strength must not exceed 1 on any level";
  const text smoothing = "shape_strength x (1 - shape_factor) makes a level's smoothing unstable";
  // A 512 x 512 grid with the same world and feature size gives a deeper pyramid than
  // single_level, whose finer levels scale the shaping.
  const Parameters five_levels = erosion_parameters(512, 512, 1000.0f, 200.0f, 100.0f, 6.0f, 1);
  const struct {
    const char* what;
    Parameters params;
    float shape_strength, shape_factor, shape_scale;
    text reason;
  } cases[] = {
      {"strength 1", single_level(), 1.0f, 1.0f, 0.0f, std::nullopt},
      {"strength just above 1", single_level(), above_one, 1.0f, 0.0f, strength},
      {"smoothing weight 1.4140", single_level(), 1.0f, -69.7f, 0.0f, std::nullopt},
      {"smoothing weight 1.4144", single_level(), 1.0f, -69.72f, 0.0f, smoothing},
      {"sharpening", single_level(), 1.0f, 1000.0f, 0.0f, std::nullopt},
      {"no shaping", single_level(), -1000.0f, -1000.0f, 0.0f, std::nullopt},
      {"strength 2 without fading", five_levels, 2.0f, 1.0f, 0.0f, strength},
      // A shape scale above 1 fades every level, the coarsest too: 2 x 0.4^u(f + 2) stays below 1.
      {"strength 2 faded on every level", five_levels, 2.0f, 1.0f, 8.0f, std::nullopt},
      // The example host's record: its root's gain, about 2^7.9 on the demo's largest grid, keeps the weight at
      // 1.19; one level more doubles it.
      {"the demo on its largest grid", demo_erosion_parameters(8192, 8192), 0.5f, 0.5f, 0.0f, std::nullopt},
      {"the demo one level deeper", demo_erosion_parameters(16384, 16384), 0.5f, 0.5f, 0.0f, smoothing},
  };
  // On a single level the weight is shape_strength x 0.02 x (1 - shape_factor). A factor of -69.7
  // gives 0.02 x 70.7 = 1.414, just under the bound of about 1.41421 and accepted. A factor of
  // -69.72 gives 1.4144 and is refused. A factor of 1000 gives a negative weight, and a strength
  // of -1000 turns shaping off; both pass.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The override happens after copying the case's record, so the level plan still comes from
    // that record's size and feature size, and only the shaping fields change.
    Parameters p = c.params;
    p.shape_strength = c.shape_strength;
    p.shape_factor = c.shape_factor;
    p.shape_scale = c.shape_scale;
    // The whole optional is compared, so an accepted case fails if any text comes back.
    EXPECT_EQ(refusal(p), c.reason);
  }
  // A level without iterations does not shape.
  Parameters idle = single_level();
  idle.shape_strength = 5.0f;
  // With no iterations, no level runs any, and even a strength of 5, far above the cap of 1, is
  // accepted.
  idle.iterations = 0.0f;
  EXPECT_EQ(refusal(idle), std::nullopt);
}

// The estimate is width x height x 20 bytes, computed in 64 bits and held at the largest uint64
// value when it would overflow.
TEST(ErosionParameters, MemoryEstimateIsTwentyBytesPerCellSaturated) {
  constexpr std::int32_t most = std::numeric_limits<std::int32_t>::max();
  // For example, 64 x 48 = 3072 cells give 61440 bytes. The largest int32 width times 429496729
  // rows times 20 is 18446744039349813260, which still fits below 2^64. One row more passes 2^64
  // and saturates.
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
    // Only width and height vary; every other field keeps usable()'s value, so the estimate is
    // shown to depend on the cell count.
    Parameters p = usable();
    p.width = c.width;
    p.height = c.height;
    EXPECT_EQ(memory_estimate(p), c.bytes);
  }
}

}  // namespace
}  // namespace parallel_erosion

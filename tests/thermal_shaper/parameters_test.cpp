// The shaper record's refusals and memory estimate.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "tests/support/refusal_table.hpp"
#include "thermal_shaper/parameters.hpp"

namespace thermal_shaper {
namespace {

using text = std::optional<std::string_view>;

// One field per case is set to NaN or to an infinity.
constexpr float nan = std::numeric_limits<float>::quiet_NaN(), infinity = std::numeric_limits<float>::infinity();

// The base record that each case edits, and that passes every check.
const Parameters usable{64, 32, 1000.0f, 4.0f, 100.0f, 0.5f, -2.0f, 1.0f};

TEST(ShaperParameters, EachBadFieldGivesItsText) {
  const text no_cells = "thermal shaping needs a width and height of at least 1";
  const text too_many_cells = "thermal shaping takes grids of fewer than 2^31 cells";
  const text slope_scale = "scale / slope_divisor gives a slope scale of 0 or one that is not finite";
  const text depth_ratio = "width x level_span / scale is negative or not finite";
  const text opposite_signs = "scale and slope_divisor must have the same sign";
  // 46341 squared is 2147488281, just past 2^31; -0 is refused like 0. With this base, the depth
  // ratio is 64 x 100 / 1000 = 6.4, and the slope scale is 1000 / 4 = 250. A level span of -1
  // makes the ratio negative, and 3e38 makes it overflow. A divisor of 1e-38 gives 1e41, past the
  // largest float. 1e-30 / 1e20 underflows to 0.
  const test_support::refusal_case<Parameters> cases[] = {
      {"width 0", [](Parameters& p) { p.width = 0; }, no_cells},
      {"negative height", [](Parameters& p) { p.height = -5; }, no_cells},
      {"2^31 cells", [](Parameters& p) { p.width = p.height = 46341; }, too_many_cells},
      {"NaN scale", [](Parameters& p) { p.scale = nan; }, "scale is not finite"},
      {"infinite slope divisor", [](Parameters& p) { p.slope_divisor = infinity; }, "slope_divisor is not finite"},
      {"NaN level span", [](Parameters& p) { p.level_span = nan; }, "level_span is not finite"},
      {"infinite blend", [](Parameters& p) { p.blend = -infinity; }, "blend is not finite"},
      {"NaN strength", [](Parameters& p) { p.strength = nan; }, "strength is not finite"},
      {"infinite detail gain", [](Parameters& p) { p.detail_gain = infinity; }, "detail_gain is not finite"},
      {"scale 0", [](Parameters& p) { p.scale = 0.0f; }, "scale is 0"},
      {"scale -0", [](Parameters& p) { p.scale = -0.0f; }, "scale is 0"},
      {"slope divisor 0", [](Parameters& p) { p.slope_divisor = 0.0f; }, "slope_divisor is 0"},
      {"negative depth ratio", [](Parameters& p) { p.level_span = -1.0f; }, depth_ratio},
      {"depth ratio overflows", [](Parameters& p) { p.level_span = 3e38f; }, depth_ratio},
      {"slope scale overflows", [](Parameters& p) { p.slope_divisor = 1e-38f; }, slope_scale},
      {"1 x 1, subnormal slope divisor",
       [](Parameters& p) { p.width = p.height = 1, p.scale = 1.35e10f, p.slope_divisor = 1.02e-43f; }, slope_scale},
      {"slope scale underflows",
       [](Parameters& p) { p.scale = 1e-30f, p.level_span = 1e-30f, p.slope_divisor = 1e20f; }, slope_scale},
      {"negative scale", [](Parameters& p) { p.scale = -1000.0f, p.level_span = -100.0f; }, opposite_signs},
      {"negative slope divisor", [](Parameters& p) { p.slope_divisor = -4.0f; }, opposite_signs},
  };
  // size_refusal must give the same text for the two size refusals and nothing for every other
  // case.
  test_support::expect_refusals(usable, cases, [&](const Parameters& p) {
    const text reason = refusal(p);
    // The sizes alone are refused before the frame.
    const bool size = reason == no_cells || reason == too_many_cells;
    EXPECT_EQ(size_refusal(p), size ? reason : std::nullopt);
    return reason;
  });
}

TEST(ShaperParameters, GoodRecordsAreAccepted) {
  const test_support::refusal_case<Parameters> cases[] = {
      {"a usable record", [](Parameters&) {}, std::nullopt},
      {"one cell", [](Parameters& p) { p.width = p.height = 1; }, std::nullopt},
      {"just under 2^31 cells", [](Parameters& p) { p.width = 46340, p.height = 46341; }, std::nullopt},
      {"negative scale and slope divisor",
       [](Parameters& p) { p.scale = -1000.0f, p.level_span = -100.0f, p.slope_divisor = -4.0f; }, std::nullopt},
      {"depth ratio 0", [](Parameters& p) { p.level_span = 0.0f; }, std::nullopt},
      {"strength, blend and gain 0", [](Parameters& p) { p.strength = p.blend = p.detail_gain = 0.0f; }, std::nullopt},
  };
  test_support::expect_refusals(usable, cases, [](const Parameters& p) {
    EXPECT_EQ(size_refusal(p), std::nullopt);
    return refusal(p);
  });
}

// A mask weighs the lowering: any finite weight of 0 or more.
TEST(ShaperParameters, AMaskHoldsFiniteWeightsOfZeroOrMore) {
  const text refused = "mask values must be finite and not negative";
  constexpr float largest = std::numeric_limits<float>::max();
  const struct {
    const char* what;
    // -denorm_min is the negative float nearest 0; it is refused, while the -0 in the second cell
    // passes.
    float value;  // of the last cell; the others hold 0, -0, 1 and 2
    text reason;
  } cases[] = {
      {"0", 0.0f, std::nullopt},
      {"the largest float", largest, std::nullopt},
      {"just below 0", -std::numeric_limits<float>::denorm_min(), refused},
      {"-1", -1.0f, refused},
      {"infinite", infinity, refused},
      {"NaN", nan, refused},
  };
  Parameters p = usable;
  // Five by one, so the five mask values are the whole grid.
  p.width = 5;
  p.height = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const float mask[] = {0.0f, -0.0f, 1.0f, 2.0f, c.value};
    EXPECT_EQ(mask_refusal(p, mask), c.reason);
  }
  // Without a mask there is nothing to refuse.
  EXPECT_EQ(mask_refusal(p, nullptr), std::nullopt);
}

// Unmasked cells cost 16 bytes each and masked cells 64/3, truncated: 1, 2 and 3 masked cells give
// 21, 42 and 64, and 1024 x 1024 masked gives 22369621. (2^31 - 1) x 2^29 x 16 equals 2^64 - 2^33.
// Masked, 402653184 = 3 x 2^27, so its 64/3 gives the same total. One more row adds more than
// 2^33, so the estimate saturates at the largest uint64.
TEST(ShaperParameters, MemoryEstimateIsSixteenBytesPerCellOrSixtyFourThirdsWithAMaskSaturated) {
  constexpr std::int32_t most = std::numeric_limits<std::int32_t>::max();
  constexpr std::uint64_t saturated = std::numeric_limits<std::uint64_t>::max();
  const struct {
    std::int32_t width, height;
    bool mask;
    std::uint64_t bytes;
  } cases[] = {
      {1, 1, false, 16},
      {1, 1, true, 21},
      {2, 1, true, 42},
      {3, 1, true, 64},
      {1024, 1024, false, 16777216},
      {1024, 1024, true, 22369621},
      {4096, 4096, true, 357913941},
      // The largest below 2^64 with this width, and the next row.
      {most, 536870912, false, 18446744065119617024u},
      {most, 536870913, false, saturated},
      {most, 402653184, true, 18446744065119617024u},
      {most, 402653185, true, saturated},
      {most, most, true, saturated},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + (c.mask ? ", masked" : ""));
    Parameters p = usable;
    p.width = c.width;
    p.height = c.height;
    EXPECT_EQ(memory_estimate(p, c.mask), c.bytes);
  }
}

}  // namespace
}  // namespace thermal_shaper

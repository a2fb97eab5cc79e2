// The colour transport record's refusals, own-colour weight and memory estimate.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "color_transport/parameters.hpp"
#include "tests/support/refusal_table.hpp"

namespace color_transport {
namespace {

using text = std::optional<std::string_view>;

constexpr float nan = std::numeric_limits<float>::quiet_NaN(), infinity = std::numeric_limits<float>::infinity();

// The record every case starts from; its width of 64 and height of 32 give the numbers below, such
// as 64 x 32 x 64 bytes.
const Parameters usable{64, 32, 0.5f, 0.5f, 0.5f, 1.0f, 0.5f, 0, {}, 7};

TEST(ColorTransportParameters, EachBadFieldGivesItsText) {
  // Width 64 times -2/64, plus 2, gives 0, and 2^24/64 gives 2^24 + 2: both fall outside the
  // range.
  const text walk_length = "width x walk_length_factor + 2 must lie in (0, 2^24]";
  const text blend_rate = "blend_rate must lie within [0, 1]";
  // Each case edits one field of a copy of the record. 46341^2 is just above 2^31, while 46340^2
  // is below it. The own weight is 16 / (carry_bias + 0.1) - 14, so -0.1 divides by zero and its
  // neighbour does not. A negative weight, a flag byte of 0xA5 and blend rates 0 and 1 are all
  // accepted.
  const test_support::refusal_case<Parameters> cases[] = {
      {"usable", [](Parameters&) {}, std::nullopt},
      {"height 0", [](Parameters& p) { p.height = 0; }, "colour transport needs a width and height of at least 1"},
      {"negative width", [](Parameters& p) { p.width = -2; },
       "colour transport needs a width and height of at least 1"},
      {"2^31 cells", [](Parameters& p) { p.width = p.height = 46341; },
       "colour transport takes grids of fewer than 2^31 cells"},
      {"NaN walk length factor", [](Parameters& p) { p.walk_length_factor = nan; }, "walk_length_factor is not finite"},
      {"infinite carry bias", [](Parameters& p) { p.carry_bias = infinity; }, "carry_bias is not finite"},
      {"NaN blend rate", [](Parameters& p) { p.blend_rate = nan; }, "blend_rate is not finite"},
      {"infinite path raise", [](Parameters& p) { p.path_raise = -infinity; }, "path_raise is not finite"},
      {"NaN transport amount", [](Parameters& p) { p.transport_amount = nan; }, "transport_amount is not finite"},
      {"walk length 0", [](Parameters& p) { p.walk_length_factor = -2.0f / 64.0f; }, walk_length},
      {"walk length above 2^24", [](Parameters& p) { p.walk_length_factor = 0x1p24f / 64.0f; }, walk_length},
      {"carry bias -0.1", [](Parameters& p) { p.carry_bias = -0.1f; },
       "carry_bias -0.1 gives the own colour an infinite weight"},
      {"carry bias just beside -0.1", [](Parameters& p) { p.carry_bias = std::nextafter(-0.1f, 0.0f); }, std::nullopt},
      {"negative own-colour weight", [](Parameters& p) { p.carry_bias = 1.5f; }, std::nullopt},
      {"flag any byte", [](Parameters& p) { p.no_random_directions = 0xA5; }, std::nullopt},
      {"blend rate 0", [](Parameters& p) { p.blend_rate = 0.0f; }, std::nullopt},
      {"blend rate 1", [](Parameters& p) { p.blend_rate = 1.0f; }, std::nullopt},
      {"negative blend rate", [](Parameters& p) { p.blend_rate = -3.0f; }, blend_rate},
      {"blend rate just above 1", [](Parameters& p) { p.blend_rate = std::nextafter(1.0f, 2.0f); }, blend_rate},
      {"blend rate 1e4", [](Parameters& p) { p.blend_rate = 1e4f; }, blend_rate},
  };
  test_support::expect_refusals(usable, cases, [](const Parameters& p) { return refusal(p); });
}

TEST(ColorTransportParameters, OwnColourWeightRoundsEveryStep) {
  Parameters p = usable;
  p.carry_bias = 0.0f;
  // Each step is rounded in float: 16 / 0.1f lands on 160, and 160 - 14 = 146.
  EXPECT_EQ(own_colour_weight(p), 16.0f / 0.1f - 14.0f);
  // Compares bits, so a result that merely compares equal, such as -0 against 0, would fail.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(own_colour_weight(p)), std::bit_cast<std::uint32_t>(146.0f));
}

TEST(ColorTransportParameters, EstimateIs64BytesPerCellIn64Bits) {
  // 64 bytes per cell: 64 x 32 cells give 131072 bytes.
  EXPECT_EQ(memory_estimate(usable), 64u * 32u * 64u);
  Parameters large = usable;
  large.width = large.height = 46340;
  // 46340^2 x 64 is about 1.4e11, far above 2^32, so the estimate must be computed in 64 bits.
  EXPECT_EQ(memory_estimate(large), std::uint64_t{46340} * 46340 * 64);
}

}  // namespace
}  // namespace color_transport

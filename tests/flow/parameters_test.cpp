// The flow record's refusals and memory estimate.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "flow/parameters.hpp"
#include "tests/support/refusal_table.hpp"

namespace flow {
namespace {

using text = std::optional<std::string_view>;

// NaN and infinity are the values that the finiteness checks on walk_length_factor and path_raise
// must refuse.
constexpr float nan = std::numeric_limits<float>::quiet_NaN(), infinity = std::numeric_limits<float>::infinity();

// The baseline that every case changes: width is 64, which the walk-length cases divide by, and
// the estimate test multiplies 64 by 32.
const Parameters usable{64, 32, 0.5f, 1.0f, 7};

TEST(FlowParameters, EachBadFieldGivesItsText) {
  const text no_cells = "flow simulation needs a width and height of at least 1";
  // 46341 x 46341 = 2147488281 reaches 2^31 = 2147483648, while 46340 x 46341 = 2147441940 stays
  // below it.
  const text too_many_cells = "flow simulation takes grids of fewer than 2^31 cells";
  // With width 64 and factor 0.5 the walk length is 64 x 0.5 + 2 = 34. A factor of -2/64 gives 0
  // and is refused, and (2^24 - 2)/64 gives exactly 2^24 and is accepted.
  const text walk_length = "width x walk_length_factor + 2 must lie in (0, 2^24]";
  // Each case gives a change to the usable record and the refusal text expected, or nullopt where
  // the record must pass.
  const test_support::refusal_case<Parameters> cases[] = {
      {"usable", [](Parameters&) {}, std::nullopt},
      {"width 0", [](Parameters& p) { p.width = 0; }, no_cells},
      {"negative height", [](Parameters& p) { p.height = -3; }, no_cells},
      {"2^31 cells", [](Parameters& p) { p.width = p.height = 46341; }, too_many_cells},
      {"just under 2^31 cells", [](Parameters& p) { p.width = 46340, p.height = 46341; }, std::nullopt},
      {"NaN walk length factor", [](Parameters& p) { p.walk_length_factor = nan; }, "walk_length_factor is not finite"},
      {"infinite walk length factor", [](Parameters& p) { p.walk_length_factor = -infinity; },
       "walk_length_factor is not finite"},
      {"NaN path raise", [](Parameters& p) { p.path_raise = nan; }, "path_raise is not finite"},
      {"infinite path raise", [](Parameters& p) { p.path_raise = infinity; }, "path_raise is not finite"},
      {"walk length 0", [](Parameters& p) { p.walk_length_factor = -2.0f / 64.0f; }, walk_length},
      {"negative walk length", [](Parameters& p) { p.walk_length_factor = -1.0f; }, walk_length},
      {"walk length just above 0", [](Parameters& p) { p.walk_length_factor = -1.9f / 64.0f; }, std::nullopt},
      {"walk length 2^24", [](Parameters& p) { p.walk_length_factor = (0x1p24f - 2.0f) / 64.0f; }, std::nullopt},
      {"walk length above 2^24", [](Parameters& p) { p.walk_length_factor = 0x1p24f / 64.0f; }, walk_length},
      {"any path raise and seed", [](Parameters& p) { p.path_raise = -1e30f, p.seed = -1; }, std::nullopt},
  };
  test_support::expect_refusals(usable, cases, [](const Parameters& p) { return refusal(p); });
}

TEST(FlowParameters, EstimateIs28BytesPerCellIn64Bits) {
  // 64 x 32 x 28 = 57344 bytes.
  EXPECT_EQ(memory_estimate(usable), 64u * 32u * 28u);
  Parameters large = usable;
  large.width = large.height = 46340;  // the product of bytes passes 2^32
  // Starting from std::uint64_t keeps the expected product in 64 bits, so it does not wrap at
  // 2^32.
  EXPECT_EQ(memory_estimate(large), std::uint64_t{46340} * 46340 * 28);
}

}  // namespace
}  // namespace flow

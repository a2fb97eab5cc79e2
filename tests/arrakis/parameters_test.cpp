// The dune record's refusals, iteration counts and memory estimate, and the run's time text.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string_view>

#include "arrakis/execution_time.hpp"
#include "arrakis/parameters.hpp"
#include "tests/support/refusal_table.hpp"

namespace arrakis {
namespace {

using text = std::optional<std::string_view>;

// Quiet NaN and infinity, used to check that each float field is refused when it is not finite.
constexpr float nan = std::numeric_limits<float>::quiet_NaN(), infinity = std::numeric_limits<float>::infinity();

// The base record: the refusal-free answer from its "usable" case shows that refusal accepts it
// unchanged, and every other case edits it.
const Parameters usable{64, 64, 0.01f, 0.0f, 0, 30.0f, 0, 100.0f, 20.0f};

// Each case pairs a name, an edit and the text refusal should give, with nullopt meaning the
// edited record is accepted.
TEST(DuneParameters, EachBadFieldGivesItsText) {
  const text size = "dune simulation needs a width and height of at least 1";
  const text both_zero = "horizontal_extent and vertical_extent must not both be 0";
  const text minus_infinite_talus = "repose_angle must not give a talus of minus infinity with these extents";
  // Edge cases sit on both sides of each limit. 25 is refused and 26 accepted; 46341² = 2147488281
  // passes 2^31 while 46340² does not; and 838861 × 2560 iterations per unit of duration passes
  // 2^31. A negative zero counts as a zero extent. The talus takes the sign of the angle times the
  // scale, so an infinite scale is refused only when that product is minus infinity. A huge
  // horizontal extent over a tiny vertical one overflows the float to an infinite scale the same
  // way.
  const test_support::refusal_case<Parameters> cases[] = {
      {"usable", [](Parameters&) {}, std::nullopt},
      {"width 0", [](Parameters& p) { p.width = p.height = 0; }, size},
      {"negative height", [](Parameters& p) { p.height = -64; }, size},
      {"not square", [](Parameters& p) { p.height = 65; }, "dune simulation needs a square grid"},
      {"25 wide", [](Parameters& p) { p.width = p.height = 25; },
       "dune simulation needs a grid at least 26 cells wide"},
      {"26 wide", [](Parameters& p) { p.width = p.height = 26; }, std::nullopt},
      {"2^31 cells", [](Parameters& p) { p.width = p.height = 46341; },
       "dune simulation takes grids of fewer than 2^31 cells"},
      {"NaN duration", [](Parameters& p) { p.duration = nan; }, "duration is not finite"},
      {"infinite repose angle", [](Parameters& p) { p.repose_angle = infinity; }, "repose_angle is not finite"},
      {"NaN horizontal extent", [](Parameters& p) { p.horizontal_extent = nan; }, "horizontal_extent is not finite"},
      {"infinite vertical extent", [](Parameters& p) { p.vertical_extent = -infinity; },
       "vertical_extent is not finite"},
      {"negative duration", [](Parameters& p) { p.duration = -0.001f; }, "duration must not be negative"},
      {"2^31 iterations", [](Parameters& p) { p.duration = 838861.0f; },
       "duration must give fewer than 2^31 iterations"},
      {"zero horizontal extent and any spare field",
       [](Parameters& p) { p.horizontal_extent = 0.0f, p.detail_limit = nan, p.reserved16 = p.reserved24 = ~0u; },
       std::nullopt},
      {"zero extents", [](Parameters& p) { p.horizontal_extent = p.vertical_extent = 0.0f; }, both_zero},
      {"zero extents of either sign", [](Parameters& p) { p.horizontal_extent = -0.0f, p.vertical_extent = 0.0f; },
       both_zero},
      {"negative vertical extent", [](Parameters& p) { p.vertical_extent = -20.0f; }, std::nullopt},
      // An infinite scale: the talus is infinite with the angle's sign, or 0 for a flat angle.
      {"zero vertical extent", [](Parameters& p) { p.vertical_extent = 0.0f; }, std::nullopt},
      {"zero vertical extent, flat angle", [](Parameters& p) { p.vertical_extent = 0.0f, p.repose_angle = 0.0f; },
       std::nullopt},
      {"zero vertical extent, negative angle", [](Parameters& p) { p.vertical_extent = 0.0f, p.repose_angle = -30.0f; },
       minus_infinite_talus},
      {"negative zero vertical extent", [](Parameters& p) { p.vertical_extent = -0.0f; }, minus_infinite_talus},
      {"negative zero vertical extent, negative angle",
       [](Parameters& p) { p.vertical_extent = -0.0f, p.repose_angle = -30.0f; }, std::nullopt},
      {"scale beyond the floats, negative angle",
       [](Parameters& p) { p.horizontal_extent = 1e38f, p.vertical_extent = 1e-38f, p.repose_angle = -1.0f; },
       minus_infinite_talus},
  };
  // The helper checks each case's edit of usable through refusal and compares the text it gets.
  test_support::expect_refusals(usable, cases, [](const Parameters& p) { return refusal(p); });
}

// With usable's other fields a duration of 1 gives 2560 iterations. A duration of 0.001 gives
// 2.56, which the expected 3 shows is rounded up.
TEST(DuneParameters, IterationsAndMemoryEstimate) {
  const struct {
    float duration;
    float iterations;
  } durations[] = {{0.0f, 0.0f}, {0.001f, 3.0f}, {1.0f, 2560.0f}};
  for (const auto& d : durations) {
    Parameters p = usable;
    p.duration = d.duration;
    EXPECT_EQ(iterations_of(p), d.iterations) << d.duration;
  }
  Parameters p = usable;
  p.width = p.height = 1024;
  // Both estimates come to 68 bytes per cell: 1024² × 68 = 71303168, and 512² × 68 = 17825792.
  EXPECT_EQ(memory_estimate(p), 71303168u);
  p.width = p.height = 512;
  EXPECT_EQ(memory_estimate(p), 17825792u);
}

// The arc tangent of the angle in half turns times pi, not the tangent of the angle; a flat angle is flat at any
// scale.
TEST(DuneParameters, TalusOfThirtyDegrees) {
  // The talus is linear in the scale k, so it is checked at three values against one constant for
  // 30 degrees.
  for (const float k : {1.0f, 0.25f, 3.0f}) EXPECT_FLOAT_EQ(talus_of(30.0f, k), 0.48234791f * k) << k;
  // A flat angle at an infinite scale gives exactly 0 rather than the NaN that 0 × infinity would
  // give.
  EXPECT_EQ(talus_of(0.0f, infinity), 0.0f);
  EXPECT_EQ(talus_of(30.0f, infinity), infinity);
  // From usable's fields the cell height scale comes to 100 / (64 × 20).
  EXPECT_EQ(cell_height_scale_of(usable), 100.0f / (64.0f * 20.0f));
}

TEST(DuneExecutionTime, ShortestTextThatReadsBack) {
  EXPECT_EQ(execution_time_text(12.5), "Execution time: 12.5 ms");
  // 0.1 + 0.2 is not the double nearest 0.3, so the shortest text that reads back as the same
  // value needs 17 significant digits.
  EXPECT_EQ(execution_time_text(0.1 + 0.2), "Execution time: 0.30000000000000004 ms");
}

}  // namespace
}  // namespace arrakis

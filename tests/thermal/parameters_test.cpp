// The thermal record's refusal and memory estimate.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/refusal_table.hpp"
#include "thermal/parameters.hpp"
#include "thermal_test_support.hpp"

namespace thermal_test {
namespace {

using text = std::optional<std::string_view>;

// Used as bad values for the fields and for mask cells.
constexpr float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();

// The floats next to the edges of the ranges.
const float below_zero = -std::numeric_limits<float>::denorm_min(), above_one = std::nextafter(1.0f, 2.0f);

// Each case changes the valid 16 x 12 record in one field, or in two for the cell size cases, and
// the refusal text must match the expected one exactly.
TEST(ThermalParameters, EachBadFieldGivesItsText) {
  // Several cases share these texts. A NaN feature size has a text of its own, and an infinite one
  // is accepted.
  const text size = "thermal simulation grid width and height must be at least 1";
  const text world = "thermal simulation duration, world size and world height must be finite and positive";
  const text finite = "thermal simulation parameters must be finite numbers";
  const text cell_size = "world_size / (width x world_height) gives a cell size of 0 or one that is not finite";
  const test_support::refusal_case<thermal::Parameters> cases[] = {
      {"width 0", [](thermal::Parameters& p) { p.width = 0; }, size},
      {"negative height", [](thermal::Parameters& p) { p.height = -4; }, size},
      {"duration 0", [](thermal::Parameters& p) { p.duration = 0.0f; }, world},
      {"NaN duration", [](thermal::Parameters& p) { p.duration = nan; }, world},
      {"infinite duration", [](thermal::Parameters& p) { p.duration = inf; }, world},
      {"negative world size", [](thermal::Parameters& p) { p.world_size = -1.0f; }, world},
      {"infinite world height", [](thermal::Parameters& p) { p.world_height = inf; }, world},
      {"NaN erosion rate", [](thermal::Parameters& p) { p.erosion_rate = nan; }, finite},
      {"infinite curvature", [](thermal::Parameters& p) { p.curvature = -inf; }, finite},
      {"NaN talus angle", [](thermal::Parameters& p) { p.talus_angle = nan; }, finite},
      {"infinite sediment removal", [](thermal::Parameters& p) { p.sediment_removal = inf; }, finite},
      {"NaN feature size", [](thermal::Parameters& p) { p.feature_size = nan; },
       "thermal simulation feature size must be a number"},
      {"negative feature size", [](thermal::Parameters& p) { p.feature_size = below_zero; },
       "feature_size must not be negative"},
      {"negative erosion rate", [](thermal::Parameters& p) { p.erosion_rate = below_zero; },
       "erosion_rate must not be negative"},
      {"negative curvature", [](thermal::Parameters& p) { p.curvature = below_zero; },
       "curvature must lie within [0, 1]"},
      {"curvature above 1", [](thermal::Parameters& p) { p.curvature = above_one; },
       "curvature must lie within [0, 1]"},
      {"negative talus angle", [](thermal::Parameters& p) { p.talus_angle = below_zero; },
       "talus_angle must not be negative"},
      {"sediment removal below 0", [](thermal::Parameters& p) { p.sediment_removal = below_zero; },
       "sediment_removal must lie within [0, 1]"},
      {"sediment removal above 1", [](thermal::Parameters& p) { p.sediment_removal = above_one; },
       "sediment_removal must lie within [0, 1]"},
      {"cell size overflows", [](thermal::Parameters& p) { p.world_height = 2.4e-41f; }, cell_size},
      // 7.5e37 at the root, beyond the float range on a level of 2 columns.
      {"cell size of a coarse level overflows",
       [](thermal::Parameters& p) { p.world_size = 3e38f, p.world_height = 0.25f; }, cell_size},
      {"cell size underflows", [](thermal::Parameters& p) { p.world_size = 1e-30f, p.world_height = 1e10f; },
       cell_size},
  };
  // The refusal is worked out for each changed record and compared with that case's text.
  test_support::expect_refusals(unit_cell_parameters(16, 12), cases,
                                [](const thermal::Parameters& p) { return thermal::refusal(p); });
}

// The bounds are inclusive: 0 and 1 pass for the fractions, -0.0 passes where -denorm_min is
// refused, and very large rates, angles and masks in use pass.
TEST(ThermalParameters, GoodRecordsAreAccepted) {
  const test_support::refusal_case<thermal::Parameters> cases[] = {
      {"a unit cell record", [](thermal::Parameters&) {}, std::nullopt},
      {"one cell", [](thermal::Parameters& p) { p.width = p.height = 1; }, std::nullopt},
      {"infinite feature size", [](thermal::Parameters& p) { p.feature_size = inf; }, std::nullopt},
      {"feature size, rates, angles and fractions 0",
       [](thermal::Parameters& p) {
         // All five fields at 0 at once still form a valid record.
         p.feature_size = p.erosion_rate = p.curvature = p.talus_angle = p.sediment_removal = 0.0f;
       },
       std::nullopt},
      {"negative zeros", [](thermal::Parameters& p) { p.feature_size = p.erosion_rate = p.talus_angle = -0.0f; },
       std::nullopt},
      {"fractions 1", [](thermal::Parameters& p) { p.curvature = p.sediment_removal = 1.0f; }, std::nullopt},
      {"large rates and angles", [](thermal::Parameters& p) { p.erosion_rate = p.talus_angle = 3e38f; }, std::nullopt},
      {"masks asked for", [](thermal::Parameters& p) { p.use_erosion_mask = p.use_sediment_mask = true; },
       std::nullopt},
  };
  test_support::expect_refusals(unit_cell_parameters(16, 12), cases,
                                [](const thermal::Parameters& p) { return thermal::refusal(p); });
}

// A mask is read only when it is in use, and then every value must be a weight from 0 to 1.
TEST(ThermalParameters, MasksInUseHoldWeightsFromZeroToOne) {
  // The text names the first mask found bad, as the case with both masks bad shows.
  const text erosion_mask = "erosion_mask values must lie within [0, 1]";
  const text sediment_mask = "sediment_mask values must lie within [0, 1]";
  // The weights include both zeros and the bounds 0 and 1, and all of them are accepted.
  const std::vector<float> weights{0.0f, -0.0f, 0.5f, 1.0f, 0.25f, 0.0f};  // 3 x 2
  // Returns a copy of the weights with one cell replaced.
  const auto with = [&](std::size_t cell, float value) {
    std::vector<float> mask = weights;
    mask[cell] = value;
    return mask;
  };
  // The bad values sit at different cells, including the first and the last.
  const std::vector<float> below = with(5, below_zero), above = with(0, above_one), not_a_number = with(3, nan),
                           infinite = with(2, inf);
  // Each case sets the grid size, the two flags and the two mask pointers. A null pointer means
  // there is no mask grid.
  const struct {
    const char* what;
    std::int32_t width, height;
    bool erosion_flag, sediment_flag;
    const float *erosion, *sediment;
    text reason;
  } cases[] = {
      {"weights", 3, 2, true, true, weights.data(), weights.data(), std::nullopt},
      {"erosion mask below 0", 3, 2, true, true, below.data(), weights.data(), erosion_mask},
      {"erosion mask above 1", 3, 2, true, false, above.data(), nullptr, erosion_mask},
      {"erosion mask NaN", 3, 2, true, true, not_a_number.data(), weights.data(), erosion_mask},
      {"sediment mask infinite", 3, 2, true, true, weights.data(), infinite.data(), sediment_mask},
      {"sediment mask below 0", 3, 2, false, true, nullptr, below.data(), sediment_mask},
      {"both bad: the erosion mask first", 3, 2, true, true, above.data(), below.data(), erosion_mask},
      {"flags off", 3, 2, false, false, below.data(), above.data(), std::nullopt},
      {"no grids", 3, 2, true, true, nullptr, nullptr, std::nullopt},
      {"one cell stands for no grid", 1, 1, true, true, infinite.data() + 2, below.data() + 5, std::nullopt},
  };
  // The flags decide which masks are read: a bad mask whose flag is off is accepted, and so are
  // null pointers or a 1 x 1 record.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    thermal::Parameters p = unit_cell_parameters(c.width, c.height);
    p.use_erosion_mask = c.erosion_flag;
    p.use_sediment_mask = c.sediment_flag;
    EXPECT_EQ(thermal::mask_refusal(p, c.erosion, c.sediment), c.reason);
  }
}

// 17 four-byte floats are 68 bytes per cell, so 512 x 512 × 68 = 17825792. A product beyond 64
// bits is held at the uint64 maximum.
TEST(ThermalParameters, MemoryEstimateIsSeventeenFloatsPerCellSaturated) {
  // With the widest width, one more row tips the estimate over 2^64.
  constexpr std::int32_t most = std::numeric_limits<std::int32_t>::max();
  const struct {
    std::int32_t width, height;
    std::uint64_t bytes;
  } cases[] = {
      {1, 1, 68},
      {512, 512, 17825792},
      {1024, 1024, 71303168},
      {4096, 4096, 1140850688},
      {most, 126322567, 18446743987810205732u},  // the largest below 2^64 with this width
      {most, 126322568, std::numeric_limits<std::uint64_t>::max()},
      {most, most, std::numeric_limits<std::uint64_t>::max()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    EXPECT_EQ(thermal::memory_estimate(unit_cell_parameters(c.width, c.height)), c.bytes);
  }
}

}  // namespace
}  // namespace thermal_test

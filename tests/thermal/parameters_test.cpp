// The thermal record's refusal and memory estimate.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "thermal/parameters.hpp"
#include "thermal_test_support.hpp"

namespace thermal_test {
namespace {

using text = std::optional<std::string_view>;

constexpr float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();

TEST(ThermalParameters, EachBadFieldGivesItsText) {
  const text size = "thermal simulation grid width and height must be at least 1";
  const text world = "thermal simulation duration, world size and world height must be finite and positive";
  const text finite = "thermal simulation parameters must be finite numbers";
  const struct {
    const char* what;
    void (*spoil)(thermal::Parameters&);
    text reason;
  } cases[] = {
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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    thermal::Parameters p = unit_cell_parameters(16, 12);
    c.spoil(p);
    EXPECT_EQ(thermal::refusal(p), c.reason);
  }
}

TEST(ThermalParameters, GoodRecordsAreAccepted) {
  const struct {
    const char* what;
    void (*change)(thermal::Parameters&);
  } cases[] = {
      {"a unit cell record", [](thermal::Parameters&) {}},
      {"one cell", [](thermal::Parameters& p) { p.width = p.height = 1; }},
      {"infinite feature size", [](thermal::Parameters& p) { p.feature_size = inf; }},
      {"negative rates and angles", [](thermal::Parameters& p) { p.erosion_rate = p.talus_angle = -2.0f; }},
      {"masks asked for", [](thermal::Parameters& p) { p.use_erosion_mask = p.use_sediment_mask = true; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    thermal::Parameters p = unit_cell_parameters(16, 12);
    c.change(p);
    EXPECT_EQ(thermal::refusal(p), std::nullopt);
  }
}

TEST(ThermalParameters, MemoryEstimateIsSeventeenFloatsPerCellSaturated) {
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

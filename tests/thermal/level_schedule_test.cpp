// Depth of the thermal pyramid and iterations per level.
#include "thermal/level_schedule.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "thermal_test_support.hpp"

namespace thermal_test {
namespace {

// A record on the given grid whose feature_size and world_size set the ratio named in the cases.
// For example, 1024 cells over a world of 8 with a feature size of 1 give 128.
thermal::Parameters ratio_parameters(std::int32_t width, std::int32_t height, float feature_size, float world_size) {
  thermal::Parameters p = unit_cell_parameters(width, height);
  p.feature_size = feature_size;
  p.world_size = world_size;
  return p;
}

// Index 0 is the coarsest level and coarser_levels is the root, so the vector has coarser_levels +
// 1 counts.
std::vector<std::int32_t> counts(const thermal::level_schedule& schedule) {
  std::vector<std::int32_t> result;
  for (int i = 0; i <= schedule.coarser_levels; ++i) result.push_back(schedule.iterations(i));
  return result;
}

// Six halvings of 1024 leave a 16 x 16 coarsest level. In both cases the counts below the peak of
// 2560 roughly halve toward the root.
TEST(ThermalLevelSchedule, WorkedExamplesOnA1024Grid) {
  struct {
    float feature_size, world_size;
    std::vector<std::int32_t> iterations;  // coarsest first
  } const cases[] = {
      {1.0f, 8.0f, {2560, 2560, 2021, 1016, 508, 254, 127}},       // ratio 128
      {100.0f, 1024.0f, {1649, 2560, 2478, 1301, 651, 326, 163}},  // ratio 100
  };
  for (const auto& c : cases) {
    const thermal::level_schedule schedule =
        thermal::make_level_schedule(ratio_parameters(1024, 1024, c.feature_size, c.world_size));
    EXPECT_EQ(schedule.coarser_levels, 6);
    EXPECT_EQ(counts(schedule), c.iterations);
  }
}

// When the ratio is 2 or less, the schedule has only the root. Its count scales with duration, and
// the weighted counts 941.8 and 127.4 are rounded up to 942 and 128.
TEST(ThermalLevelSchedule, RatiosOfTwoOrLessRunTheRootAlone) {
  struct {
    float ratio;
    float duration;
    std::int32_t iterations;
  } const cases[] = {
      {2.0f, 1.0f, 2560},  // one octave: a full count
      {2.0f, 0.5f, 1280},
      {1.0f, 1.0f, 942},   // weight e^-1
      {0.25f, 1.0f, 128},  // weight e^-3
  };
  for (const auto& c : cases) {
    thermal::Parameters p = ratio_parameters(64, 64, c.ratio, 64.0f);
    p.duration = c.duration;
    const thermal::level_schedule schedule = thermal::make_level_schedule(p);
    EXPECT_EQ(schedule.coarser_levels, 0) << c.ratio;
    EXPECT_EQ(schedule.iterations(0), c.iterations) << c.ratio;
  }
}

// 4.1 is just over two octaves, so the extra coarsest level gets only a small share of a count.
// The level above it runs a full 2560.
TEST(ThermalLevelSchedule, ARatioJustAboveAnOctaveAddsAShortCoarsestLevel) {
  const thermal::level_schedule schedule = thermal::make_level_schedule(ratio_parameters(256, 256, 4.1f, 256.0f));
  ASSERT_EQ(schedule.coarser_levels, 2);
  EXPECT_LT(schedule.iterations(0), 100);
  EXPECT_EQ(schedule.iterations(1), 2560);
}

// Halving 8 columns twice leaves 2, so the depth stops at two coarser levels even for an infinite
// ratio, and every level still runs.
TEST(ThermalLevelSchedule, TheCoarsestLevelKeepsTwoRowsAndColumns) {
  const float huge_ratios[] = {1e30f, std::numeric_limits<float>::infinity()};
  for (const float feature_size : huge_ratios) {
    const thermal::level_schedule schedule =
        thermal::make_level_schedule(ratio_parameters(8, 1024, feature_size, 1.0f));
    EXPECT_EQ(schedule.coarser_levels, 2) << feature_size;
    for (int i = 0; i <= schedule.coarser_levels; ++i) EXPECT_GT(schedule.iterations(i), 0) << i;
  }
}

TEST(ThermalLevelSchedule, CountsStayWholeNumbersOfTheThirtyTwoBitRange) {
  thermal::Parameters p = ratio_parameters(64, 64, 2.0f, 64.0f);
  p.duration = 3e38f;
  // A duration of 3e38 would give a count far past 32 bits, and it is held at the int32 maximum.
  EXPECT_EQ(thermal::make_level_schedule(p).iterations(0), std::numeric_limits<std::int32_t>::max());
  // A ratio that is not a number gives no level below the root and no iteration of weight NaN.
  p = ratio_parameters(64, 64, std::numeric_limits<float>::quiet_NaN(), 64.0f);
  // The NaN case gives zero iterations on the root and no coarser level.
  const thermal::level_schedule schedule = thermal::make_level_schedule(p);
  EXPECT_EQ(schedule.coarser_levels, 0);
  EXPECT_EQ(schedule.iterations(0), 0);
}

}  // namespace
}  // namespace thermal_test

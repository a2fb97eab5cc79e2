// The constants block derived from a run's record.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>

#include "debris/constants.hpp"

namespace debris {
namespace {

// Each case varies the resolution, extent and height scale while the other fields stay fixed.
// 16777217 is 2^24 + 1.
TEST(DebrisConstants, CopiesTheRecordAndRoundsEachDerivedValueAtEveryStep) {
  const struct {
    std::uint32_t resolution;
    float extent, height_scale;
  } cases[] = {{256, 100.0f, 10.0f}, {1000, 3.0f, 0.7f}, {16777217, 7.0f, 1.0f}, {1, 1e-3f, 3e5f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.resolution);
    const Parameters params{c.resolution, c.extent, c.height_scale, 9, 2.0f, 0.5f, 0.3f, 0.5f, 0, 2, {}, 1, 77};
    const DebrisConstants block = constants_of(params);
    EXPECT_EQ(std::memcmp(&block.parameters, &params, sizeof params), 0);
    // 16777217 is not a float: N is rounded once, before it is used.
    const auto n = static_cast<float>(c.resolution);
    // The expected values are computed with the same float operations in the same order, so exact
    // equality is required.
    const float rise = n * 0.5f * c.height_scale;
    EXPECT_EQ(block.cells_per_unit, n / c.extent);
    EXPECT_EQ(block.slope_scale, rise / c.extent);
    // Gravity and the time step are checked as fixed bit patterns that do not depend on the
    // record.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(block.gravity), 0x411CF5C3u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(block.time_step), 0x3CF5C28Fu);
  }
  const Parameters plain{256, 100.0f, 10.0f, 1, 2.0f, 0.5f, 0.3f, 0.5f, 0, 0, {}, 0, 0};
  // Worked example: 256 / 100 = 2.56 cells per unit, and a rise of 256 x 0.5 x 10 = 1280 over 100
  // gives 12.8.
  EXPECT_EQ(constants_of(plain).cells_per_unit, 2.56f);
  EXPECT_EQ(constants_of(plain).slope_scale, 12.8f);
}

}  // namespace
}  // namespace debris

// Which iterations of a level use the talus threshold and which run the closing kernels.
#include <cstdint>
#include <vector>

#include "thermal/iteration_values.hpp"
#include "thermal_test_support.hpp"

namespace thermal_test {
namespace {

// Gathers, in increasing order, each iteration in [0, iterations) whose closing_window is true, so
// a whole schedule compares as one vector.
std::vector<std::int64_t> closing_iterations(const thermal::talus_schedule& schedule, std::int32_t iterations) {
  std::vector<std::int64_t> found;
  for (std::int64_t i = 0; i < iterations; ++i)
    if (schedule.closing_window(i)) found.push_back(i);
  return found;
}

// Inclusive on both ends and empty when first > last, e.g. span(15, 21) holds the seven values 15
// to 21.
std::vector<std::int64_t> span(std::int64_t first, std::int64_t last) {
  std::vector<std::int64_t> values;
  for (std::int64_t i = first; i <= last; ++i) values.push_back(i);
  return values;
}

TEST(ThermalTalusSchedule, TheClosingWindowOpensOnTheRootOfAPyramidOnly) {
  struct {
    std::int32_t iterations;
    int level_index;
    bool root;
    std::vector<std::int64_t> window;
  } const cases[] = {
      {18, 1, true, {9}},          {30, 3, true, span(15, 21)}, {100, 6, true, span(80, 91)},
      {40, 2, true, span(20, 31)}, {17, 1, true, {}},           {100, 0, true, {}},  // the root is the only level
      {100, 4, false, {}},                                                           // a coarser level
  };
  // Both the window's start and its length depend on the iteration count and the level index: 18
  // iterations on level 1 close only at 9, while 17 close never.
  for (const auto& c : cases) {
    const thermal::talus_schedule schedule(c.iterations, c.level_index, c.root);
    EXPECT_EQ(closing_iterations(schedule, c.iterations), c.window) << c.iterations << " iterations";
  }
}

TEST(ThermalTalusSchedule, TheThresholdIsOffOnTheFirstLevelAndForTheLastEightIterations) {
  const thermal::talus_schedule first(50, 0, false);
  const thermal::talus_schedule later(50, 2, false);
  const thermal::talus_schedule short_level(6, 2, false);
  for (std::int64_t i = 0; i < 50; ++i) {
    EXPECT_FALSE(first.talus_on(i)) << i;
    // With 50 iterations, level 2 uses the threshold for iterations 0 to 41 and drops it for the
    // last eight, 42 to 49.
    EXPECT_EQ(later.talus_on(i), i < 42) << i;
    // Six iterations all fall within the last eight, so the threshold is never on.
    EXPECT_FALSE(short_level.talus_on(i)) << i;
  }
}

}  // namespace
}  // namespace thermal_test

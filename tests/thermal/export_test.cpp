// ThermalSimulation as a host calls it: refusals, memory notices, the caller's record and grids, the masks.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "thermal_test_support.hpp"

namespace thermal_test {
namespace {

using notices = std::vector<std::size_t>;

// Each test gets its own queue and callbacks from host_a::run_record; assertions read host_a's
// error, opened and closed lists, so looping cases call host_a::clear first.
class ThermalExport : public frame_fixture {
 protected:
  sycl::queue queue = library_queue();
  const Callbacks callbacks = host_a::run_record();
};

// The texts of the refusals; that every pointer and an unusable size are refused before the run, with nothing
// written, the contract test checks for every export.
TEST_F(ThermalExport, RefusesUnusableArgumentsBeforeTheRun) {
  // Several cases share one text, so a message names the group of checks that failed (grid size,
  // world scale, finiteness or feature size), not the field.
  const std::string size = "Error: thermal simulation grid width and height must be at least 1";
  const std::string world =
      "Error: thermal simulation duration, world size and world height must be finite and positive";
  const std::string finite = "Error: thermal simulation parameters must be finite numbers";
  const std::string feature = "Error: thermal simulation feature size must be a number";
  constexpr float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // The 16 cells match the 4 x 4 record from unit_cell_parameters(4, 4); heights holds 1
  // everywhere so the check after each call shows a refused run wrote nothing.
  std::vector<float> heights(16, 1.0f), sediment(16), erosion(16);
  // Each case changes one field of an otherwise valid record, or passes no sediment grid, and
  // gives the single error text expected; the null-sediment case gets the general message listing
  // every required input.
  struct {
    const char* what;
    bool sediment;
    void (*change)(thermal::Parameters&);
    std::string text;
  } const cases[] = {
      {"no sediment", false, [](thermal::Parameters&) {},
       "Error: thermal simulation needs a queue, heights, sediment and erosion grids, parameters and callbacks"},
      {"height -4", true, [](thermal::Parameters& p) { p.height = -4; }, size},
      {"duration 0", true, [](thermal::Parameters& p) { p.duration = 0.0f; }, world},
      {"duration NaN", true, [](thermal::Parameters& p) { p.duration = nan; }, world},
      {"duration infinite", true, [](thermal::Parameters& p) { p.duration = inf; }, world},
      {"world size 0", true, [](thermal::Parameters& p) { p.world_size = 0.0f; }, world},
      {"world size negative", true, [](thermal::Parameters& p) { p.world_size = -1.0f; }, world},
      {"world height infinite", true, [](thermal::Parameters& p) { p.world_height = inf; }, world},
      {"talus angle NaN", true, [](thermal::Parameters& p) { p.talus_angle = nan; }, finite},
      {"feature size NaN", true, [](thermal::Parameters& p) { p.feature_size = nan; }, feature},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host_a::clear();
    // A fresh record each time, so earlier cases' changes never stack.
    thermal::Parameters p = unit_cell_parameters(4, 4);
    c.change(p);
    const RunStatus status =
        ThermalSimulation(handle_of(&queue), heights.data(), c.sediment ? sediment.data() : nullptr, erosion.data(),
                          nullptr, nullptr, &p, &callbacks);
    EXPECT_EQ(status, RUN_FAILED);
    EXPECT_EQ(host_a::error, std::vector<std::string>{c.text});
    // Nothing opened means the refusal came before any memory notice.
    EXPECT_TRUE(host_a::opened.empty());
    EXPECT_EQ(heights, std::vector<float>(16, 1.0f));
  }
}

// 512 x 512 cells at 17 floats of 4 bytes come to 17,825,792 bytes, below 64 MiB, so the notice is
// raised to 67,108,864; 1024 x 1024 gives 1,048,576 * 68 = 71,303,168, above that floor, so the
// product itself is reported.
TEST_F(ThermalExport, NoticesCarrySeventeenFloatsPerCellAndAtLeast64MiB) {
  struct {
    std::int32_t side;
    std::size_t notice;
  } const cases[] = {{512, 67108864}, {1024, 71303168}};
  for (const auto& c : cases) {
    host_a::clear();
    thermal::Parameters p = unit_cell_parameters(c.side, c.side);
    p.duration = duration_for(1);
    const thermal_run run = run_thermal(queue, std::vector<float>(c.side * c.side), p, callbacks);
    EXPECT_EQ(run.status, RUN_FINISHED);
    // One notice opened and one closed per run, both of the same size.
    EXPECT_EQ(host_a::opened, notices{c.notice});
    EXPECT_EQ(host_a::closed, notices{c.notice});
  }
}

// The record is read, never written, and what sediment and erosion hold on entry does not matter.
TEST_F(ThermalExport, LeavesTheRecordAndIgnoresTheResultGridsContents) {
  thermal::Parameters p = unit_cell_parameters(40, 30);
  p.feature_size = 8.0f;
  p.duration = 0.01f;
  const thermal::Parameters before = p;
  const std::vector<float> heights = noisy_hills(40, 30, 2);
  const thermal_run first = run_thermal(queue, heights, p, callbacks);
  // again starts from the same heights but with sediment of -100 and erosion of 1e9 in every cell;
  // were those contents read, the results would drift from first's, so equal results show the
  // grids are only written.
  thermal_run again{heights, std::vector<float>(heights.size(), -100.0f), std::vector<float>(heights.size(), 1e9f)};
  again.status = ThermalSimulation(handle_of(&queue), again.heights.data(), again.sediment.data(), again.erosion.data(),
                                   nullptr, nullptr, &p, &callbacks);
  // Compared as raw bytes, so a change to any field of the record fails the test.
  EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0);
  ASSERT_EQ(first.status, RUN_FINISHED);
  expect_same_results(again, first);
}

TEST_F(ThermalExport, AMaskCountsOnlyWithItsFlagAndItsGrid) {
  constexpr std::int32_t width = 36, height = 28;
  // Different seeds make the mask's weights vary independently of the terrain.
  const std::vector<float> heights = noisy_hills(width, height, 3), ramp = noisy_mask(width, height, 4);
  const std::vector<float> zeros(heights.size(), 0.0f);
  thermal::Parameters plain = unit_cell_parameters(width, height);
  plain.feature_size = 4.0f;
  plain.duration = 0.01f;
  // The sediment mask scales the removed fraction, so with removal 0 the mask would have nothing
  // to weigh.
  plain.sediment_removal = 0.5f;
  const thermal_run without = run_thermal(queue, heights, plain, callbacks);
  ASSERT_EQ(without.status, RUN_FINISHED);
  thermal::Parameters flagged = plain;
  flagged.use_erosion_mask = flagged.use_sediment_mask = true;
  // A grid without its flag, or a flag without its grid, changes nothing.
  EXPECT_TRUE(
      same_bits(run_thermal(queue, heights, plain, callbacks, ramp.data(), ramp.data()).heights, without.heights));
  EXPECT_TRUE(same_bits(run_thermal(queue, heights, flagged, callbacks).heights, without.heights));
  // With both, the masks weigh the weathering and the loss.
  EXPECT_NE(run_thermal(queue, heights, flagged, callbacks, nullptr, ramp.data()).heights, without.heights);
  thermal::Parameters single_level = flagged;  // no merge, whose rounding would blur the comparison
  single_level.feature_size = 2.0f;
  // The first mask pointer is the erosion mask: weights of 0 scale every cell's weathered amount
  // to nothing, so no material comes loose or moves, and heights return unchanged with erosion and
  // sediment all zero.
  const thermal_run unweathered = run_thermal(queue, heights, single_level, callbacks, zeros.data(), nullptr);
  EXPECT_EQ(unweathered.heights, heights);
  EXPECT_EQ(unweathered.erosion, zeros);
  EXPECT_EQ(unweathered.sediment, zeros);
}

// Sizes that are not multiples of the pyramid's powers of two, and ratios beyond what the grid can halve.
TEST_F(ThermalExport, RunsOnOddSizesAndUnboundedRatios) {
  // 101 x 67 divides by no power of two; 9 x 13 at 1e30 and 5 x 3 at infinity ask for far more
  // halvings than the grid has; 1 x 1 has no neighbours at all.
  struct {
    std::int32_t width, height;
    float feature_size;
  } const cases[] = {{101, 67, 32.0f}, {9, 13, 1e30f}, {5, 3, std::numeric_limits<float>::infinity()}, {1, 1, 8.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    thermal::Parameters p = unit_cell_parameters(c.width, c.height);
    p.feature_size = c.feature_size;
    p.duration = 0.01f;
    p.use_erosion_mask = p.use_sediment_mask = true;
    p.sediment_removal = 0.2f;
    const std::vector<float> heights = noisy_hills(c.width, c.height, 5), mask = noisy_mask(c.width, c.height, 6);
    const thermal_run run = run_thermal(queue, heights, p, callbacks, mask.data(), mask.data());
    ASSERT_EQ(run.status, RUN_FINISHED);
    // Only finiteness is asserted, and ASSERT stops at the first bad cell, naming its index.
    for (std::size_t i = 0; i < heights.size(); ++i) {
      ASSERT_TRUE(std::isfinite(run.heights[i])) << "cell " << i;
      ASSERT_TRUE(std::isfinite(run.sediment[i])) << "cell " << i;
    }
  }
}

// The record from which fuzzing got NaN in every cell of the three results (a sediment removal of -1), and masks
// outside their weights: refused before any grid is written.
TEST_F(ThermalExport, RefusesFieldsAndMasksOutsideTheirRangesWithTheGridsUntouched) {
  constexpr std::int32_t side = 32;
  // Fields in declaration order; the -1 is the sediment_removal fuzzing found, and the two false
  // are the mask flags, both overridden per case.
  const thermal::Parameters found{side, side, 0.25f, 0.5f, 0.25f, 35.0f, 100.0f, 1000.0f, 100.0f, -1.0f, false, false};
  const std::vector<float> heights = rolling_valley(side, side), weights = noisy_mask(side, side, 1);
  std::vector<float> negative = weights, above_one = weights;
  // A single out-of-range cell in an otherwise valid mask must be enough for refusal; cells 100
  // and 900 sit well inside the 1024-cell grid.
  negative[100] = -0.5f;
  above_one[900] = 1.5f;
  struct {
    const char* what;
    float sediment_removal;
    const float *erosion_mask, *sediment_mask;
    std::string text;
  } const cases[] = {
      {"sediment removal -1", -1.0f, nullptr, nullptr, "Error: sediment_removal must lie within [0, 1]"},
      {"a negative erosion weight", 0.5f, negative.data(), weights.data(),
       "Error: erosion_mask values must lie within [0, 1]"},
      {"a sediment weight above 1", 0.5f, weights.data(), above_one.data(),
       "Error: sediment_mask values must lie within [0, 1]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host_a::clear();
    thermal::Parameters p = found;
    p.sediment_removal = c.sediment_removal;
    p.use_erosion_mask = p.use_sediment_mask = true;
    const thermal_run run = run_thermal(queue, heights, p, callbacks, c.erosion_mask, c.sediment_mask);
    EXPECT_EQ(run.status, RUN_FAILED);
    EXPECT_EQ(host_a::error, std::vector<std::string>{c.text});
    EXPECT_TRUE(host_a::opened.empty());
    // Heights are compared bit for bit, and the sediment and erosion grids must still hold the 7
    // and -3 they are checked against, so no grid was written.
    EXPECT_TRUE(same_bits(run.heights, heights));
    EXPECT_EQ(run.sediment, std::vector<float>(heights.size(), 7.0f));
    EXPECT_EQ(run.erosion, std::vector<float>(heights.size(), -3.0f));
  }
}

// Every field and mask at an edge of its range, on a pyramid with a closing window: the results stay finite.
TEST_F(ThermalExport, RunsAtTheEdgesOfTheRangesGiveFiniteResults) {
  constexpr std::int32_t side = 32;
  // The fuzzed record with removal 0.5 and both masks on; each case moves one field, or the masks,
  // to an edge.
  const thermal::Parameters steep{side, side, 0.25f, 0.5f, 0.25f, 35.0f, 100.0f, 1000.0f, 100.0f, 0.5f, true, true};
  const std::vector<float> heights = noisy_hills(side, side, 7), zeros(heights.size(), 0.0f),
                           ones(heights.size(), 1.0f), weights = noisy_mask(side, side, 8);
  struct {
    const char* what;
    void (*change)(thermal::Parameters&);
    const std::vector<float>& masks;
  } const cases[] = {
      {"nothing removed", [](thermal::Parameters& p) { p.sediment_removal = 0.0f; }, weights},
      {"everything arriving removed", [](thermal::Parameters& p) { p.sediment_removal = 1.0f; }, ones},
      {"masks of 0", [](thermal::Parameters&) {}, zeros},
      {"uniform weathering", [](thermal::Parameters& p) { p.curvature = 0.0f; }, weights},
      {"weathering by slope and convexity", [](thermal::Parameters& p) { p.curvature = 1.0f; }, ones},
      {"no talus", [](thermal::Parameters& p) { p.talus_angle = 0.0f; }, ones},
      {"no weathering", [](thermal::Parameters& p) { p.erosion_rate = 0.0f; }, weights},
      {"the largest rate and angle", [](thermal::Parameters& p) { p.erosion_rate = p.talus_angle = 3e38f; }, ones},
      {"the deepest pyramid", [](thermal::Parameters& p) { p.feature_size = std::numeric_limits<float>::infinity(); },
       weights},
      {"no coarser level", [](thermal::Parameters& p) { p.feature_size = 0.0f; }, ones},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    thermal::Parameters p = steep;
    c.change(p);
    const thermal_run run = run_thermal(queue, heights, p, callbacks, c.masks.data(), c.masks.data());
    ASSERT_EQ(run.status, RUN_FINISHED);
    // All three result grids are checked in every case, not heights alone.
    for (const auto* grid : {&run.heights, &run.sediment, &run.erosion})
      EXPECT_TRUE(std::all_of(grid->begin(), grid->end(), [](float v) { return std::isfinite(v); }));
  }
}

}  // namespace
}  // namespace thermal_test

// Whole thermal simulation runs: what the iterations conserve and produce, closed forms, determinism across
// threads and devices, progress and cancellation.
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "thermal/iteration_rows.hpp"
#include "thermal/level_schedule.hpp"
#include "tests/support/thread_count_guard.hpp"
#include "tests/support/work_item_order.hpp"
#include "thermal_test_support.hpp"

namespace thermal_test {
namespace {

class ThermalSimulationRun : public frame_fixture {
 protected:
  sycl::queue queue = library_queue();
  const Callbacks callbacks = host_a::run_record();

  // A record whose run has no coarser level and exactly the given number of iterations.
  static thermal::Parameters single_level(std::int32_t width, std::int32_t height, std::int32_t iterations) {
    thermal::Parameters p = unit_cell_parameters(width, height);
    p.duration = duration_for(iterations);
    const thermal::level_schedule schedule = thermal::make_level_schedule(p);
    EXPECT_EQ(schedule.coarser_levels, 0);
    EXPECT_EQ(schedule.iterations(0), iterations);
    return p;
  }
};

double total(const std::vector<float>& grid) { return std::accumulate(grid.begin(), grid.end(), 0.0); }

// The given number of iterations of a level without threshold, one pass after the other on host grids.
thermal_run replayed(std::vector<float> heights, std::int32_t width, std::int32_t height, std::int32_t iterations,
                     const thermal::weathering_law& law) {
  const std::size_t cells = heights.size();
  thermal_run run{std::move(heights), std::vector<float>(cells), std::vector<float>(cells), RUN_FINISHED};
  std::vector<float> descent(cells), heights_next(cells), sediment_next(cells);
  for (std::int32_t i = 0; i < iterations; ++i) {
    const thermal::release_grids release{run.heights.data(),
                                         run.sediment.data(),
                                         run.erosion.data(),
                                         nullptr,
                                         descent.data(),
                                         nullptr,
                                         nullptr,
                                         height,
                                         width};
    for (std::int32_t r = 0; r < height; ++r) thermal::regular_release_row(release, r, law, 0.0f);
    const thermal::transfer_grids transfer{
        run.heights.data(),  run.sediment.data(),  descent.data(), nullptr, nullptr, nullptr,
        heights_next.data(), sediment_next.data(), height,         width};
    for (std::int32_t r = 0; r < height; ++r) thermal::regular_transfer_row(transfer, r, 0.0f);
    run.heights.swap(heights_next);
    run.sediment.swap(sediment_next);
  }
  return run;
}

// Weathering turns bedrock into loose material and the transfer moves height and loose material together, so
// on the finest level the height change is the loose layer less the weathered amount; and the caller gets the
// last iteration's state whatever the parity of the iteration count.
TEST_F(ThermalSimulationRun, OnASingleLevelTheHeightChangeIsSedimentLessErosion) {
  const thermal::weathering_law law{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f};  // unit cells, curvature 0
  for (const std::int32_t iterations : {1, 2, 3, 8, 11}) {
    SCOPED_TRACE(std::to_string(iterations) + " iterations");
    const std::vector<float> heights = noisy_hills(48, 40, iterations);
    thermal::Parameters p = single_level(48, 40, iterations);
    p.curvature = 0.0f;
    const thermal_run run = run_thermal(queue, heights, p, callbacks);
    ASSERT_EQ(run.status, RUN_FINISHED);
    EXPECT_GT(*std::max_element(run.erosion.begin(), run.erosion.end()), 0.001f);
    for (std::size_t i = 0; i < heights.size(); ++i)
      ASSERT_NEAR(run.heights[i] - heights[i], run.sediment[i] - run.erosion[i], 1e-5f) << "cell " << i;
    expect_same_results(run, replayed(heights, 48, 40, iterations, law));
  }
}

TEST_F(ThermalSimulationRun, FlatTerrainStaysAsItIs) {
  for (const float feature_size : {2.0f, 16.0f}) {  // the root alone, and a pyramid whose root closes
    thermal::Parameters p = unit_cell_parameters(64, 48);
    p.feature_size = feature_size;
    p.duration = 0.05f;
    const thermal_run run = run_thermal(queue, std::vector<float>(64 * 48, 1.5f), p, callbacks);
    ASSERT_EQ(run.status, RUN_FINISHED);
    EXPECT_EQ(run.heights, std::vector<float>(64 * 48, 1.5f));
    EXPECT_EQ(run.sediment, std::vector<float>(64 * 48, 0.0f));
    EXPECT_EQ(run.erosion, std::vector<float>(64 * 48, 0.0f));
  }
}

// On a plane rising by k per column, every cell away from the edges weathers alike and passes on to its lower
// neighbours what it receives from its higher ones: the loose layer grows by the weathered amount a, which
// follows the damping of the layer already there, and the heights stay.
TEST_F(ThermalSimulationRun, APlaneWeathersByTheClosedForm) {
  constexpr std::int32_t side = 40, iterations = 5;
  constexpr float k = 0.5f;
  thermal::Parameters p = single_level(side, side, iterations);
  p.curvature = 0.0f;  // the law gives 1 on every cell steeper than the threshold, which is off on this level
  std::vector<float> heights(side * side);
  for (std::int32_t i = 0; i < side * side; ++i) heights[i] = k * static_cast<float>(i % side);
  const thermal_run run = run_thermal(queue, heights, p, callbacks);
  ASSERT_EQ(run.status, RUN_FINISHED);
  float loose = 0.0f;
  for (int i = 0; i < iterations; ++i) loose += std::min(std::max(1.0f - 0.15f * loose, 0.0f) * 0.0044f, k);
  for (std::int32_t r = iterations + 1; r < side - iterations - 1; ++r)
    for (std::int32_t c = iterations + 1; c < side - iterations - 1; ++c) {
      const std::size_t i = r * side + c;
      ASSERT_NEAR(run.erosion[i], loose, 1e-7f) << r << ", " << c;
      ASSERT_NEAR(run.sediment[i], loose, 1e-6f) << r << ", " << c;
      ASSERT_NEAR(run.heights[i], heights[i], 1e-6f) << r << ", " << c;
    }
}

// Loose material that moves between cells off the border keeps the total of the heights, unless part of what
// arrives is removed.
TEST_F(ThermalSimulationRun, MovedMaterialIsConservedWithoutRemoval) {
  constexpr std::int32_t side = 64;
  std::vector<float> cone(side * side);
  for (std::int32_t i = 0; i < side * side; ++i)
    cone[i] = std::max(0.0f, 10.0f - std::hypot(static_cast<float>(i % side - 32), static_cast<float>(i / side - 32)));
  for (const float removal : {0.0f, 0.5f}) {
    thermal::Parameters p = single_level(side, side, 15);
    p.sediment_removal = removal;
    const thermal_run run = run_thermal(queue, cone, p, callbacks);
    ASSERT_EQ(run.status, RUN_FINISHED);
    EXPECT_GT(total(run.erosion), 1.0);
    if (removal == 0.0f)
      EXPECT_NEAR(total(run.heights), total(cone), 1e-6 * total(cone));
    else
      EXPECT_LT(total(run.heights), total(cone) - 0.1);
  }
}

TEST_F(ThermalSimulationRun, ResultsAreTheSameOnOneThreadAndOnMany) {
  constexpr std::int32_t width = 300, height = 280;  // enough rows for the passes to run in parallel
  thermal::Parameters p = unit_cell_parameters(width, height);
  p.feature_size = 8.0f;  // two levels below the root, whose closing window opens
  p.duration = 0.02f;
  p.use_erosion_mask = p.use_sediment_mask = true;
  p.sediment_removal = 0.3f;
  const std::vector<float> heights = noisy_hills(width, height, 9), erosion_mask = noisy_mask(width, height, 10),
                           sediment_mask = noisy_mask(width, height, 11);
  const auto run_on = [&](int threads) {
    const thread_count_guard guard(threads);
    return run_thermal(queue, heights, p, callbacks, erosion_mask.data(), sediment_mask.data());
  };
  const thermal_run one = run_on(1);
  const thermal_run many = run_on(std::max(omp_get_max_threads(), 4));
  ASSERT_EQ(one.status, RUN_FINISHED);
  expect_same_results(many, one);
}

TEST_F(ThermalSimulationRun, ResultsDoNotDependOnTheWorkItemOrder) {
  // Odd sizes; the root's rows are shared out as work-items, and so are the strips of the smaller level.
  constexpr std::int32_t width = 131, height = 135;
  thermal::Parameters p = unit_cell_parameters(width, height);
  p.feature_size = 8.0f;
  p.duration = 0.01f;
  p.use_erosion_mask = p.use_sediment_mask = true;
  p.sediment_removal = 0.3f;
  const std::vector<float> heights = noisy_hills(width, height, 9), erosion_mask = noisy_mask(width, height, 10),
                           sediment_mask = noisy_mask(width, height, 11);
  const auto run = [&] { return run_thermal(queue, heights, p, callbacks, erosion_mask.data(), sediment_mask.data()); };
  const thermal_run in_order = with_work_item_order(work_item_order::in_order(), run);
  ASSERT_EQ(in_order.status, RUN_FINISHED);
  expect_same_results(with_work_item_order(work_item_order::shuffled(20240613), run), in_order);
}

// A device with memory of its own gets the grids copied over and back: the results are those of the host.
TEST_F(ThermalSimulationRun, ADeviceWithItsOwnMemoryGivesTheSameResults) {
  const simulated_device gpu(usable_device("Thermal test GPU"));
  sycl::queue gpu_queue = library_queue(gpu.device());
  thermal::Parameters p = unit_cell_parameters(67, 45);  // odd sizes on every level
  p.feature_size = 8.0f;
  p.duration = 0.01f;
  p.use_sediment_mask = true;
  p.sediment_removal = 0.5f;
  const std::vector<float> heights = noisy_hills(67, 45, 12), mask = noisy_mask(67, 45, 13);
  const thermal_run host = run_thermal(queue, heights, p, callbacks, nullptr, mask.data());
  const thermal_run device = run_thermal(gpu_queue, heights, p, callbacks, nullptr, mask.data());
  ASSERT_EQ(host.status, RUN_FINISHED);
  expect_same_results(device, host);
}

// With a ratio of 4 the pyramid has one level below the root, and both run N iterations. Every iteration is one
// release and one transfer launch; the closing iterations, and only they, use the push grids.
TEST_F(ThermalSimulationRun, EveryIterationIsTwoLaunchesAndOnlyTheClosingOnesAllocateThePush) {
  std::size_t allocations_without_window = 0;
  for (const std::int32_t iterations : {17, 18, 30, 100}) {
    SCOPED_TRACE(std::to_string(iterations) + " iterations");
    const simulated_device gpu(usable_device("Thermal test GPU"));
    sycl::queue gpu_queue = library_queue(gpu.device());
    thermal::Parameters p = unit_cell_parameters(32, 24);
    p.feature_size = 4.0f;
    p.duration = duration_for(iterations);
    const thermal::level_schedule schedule = thermal::make_level_schedule(p);
    ASSERT_EQ(schedule.coarser_levels, 1);
    ASSERT_EQ(schedule.iterations(0), iterations);
    ASSERT_EQ(schedule.iterations(1), iterations);
    ASSERT_EQ(run_thermal(gpu_queue, noisy_hills(32, 24, 14), p, callbacks).status, RUN_FINISHED);
    // Clearing the root, halving, the detail, clearing the coarse level, its iterations, the merge, the root's
    // iterations, and after an odd count the copies of heights and sediment.
    const std::size_t launches = 4 + 2 * iterations + 1 + 2 * iterations + (iterations % 2 == 1 ? 2 : 0);
    EXPECT_EQ(gpu.counters().kernel_launches, launches);
    if (iterations == 17)
      allocations_without_window = gpu.counters().allocations;
    else
      EXPECT_EQ(gpu.counters().allocations, allocations_without_window + 2);
  }
}

TEST_F(ThermalSimulationRun, ProgressReachesTheWholeForEveryRatio) {
  for (const float feature_size : {0.25f, 1.0f, 2.0f, 8.0f}) {
    SCOPED_TRACE(feature_size);
    host_a::clear();
    thermal::Parameters p = unit_cell_parameters(32, 32);
    p.feature_size = feature_size;
    p.duration = 0.02f;
    ASSERT_EQ(run_thermal(queue, noisy_hills(32, 32, 15), p, callbacks).status, RUN_FINISHED);
    ASSERT_FALSE(host_a::progress.empty());
    EXPECT_EQ(host_a::progress.front(), 0.0);
    EXPECT_EQ(host_a::progress.back(), 100.0);
    EXPECT_TRUE(std::is_sorted(host_a::progress.begin(), host_a::progress.end()));
  }
}

// Cancelled at the first report, during the coarsest level: the levels are still merged and written back.
TEST_F(ThermalSimulationRun, ACancelledRunReturnsOneWithItsPartialResult) {
  host_a::cancel_answer = true;
  thermal::Parameters p = unit_cell_parameters(64, 64);
  p.feature_size = 8.0f;
  const std::vector<float> heights = noisy_hills(64, 64, 16);
  const thermal_run run = run_thermal(queue, heights, p, callbacks);
  EXPECT_EQ(run.status, RUN_CANCELLED);
  EXPECT_EQ(host_a::cancel_queries, 1);
  EXPECT_EQ(host_a::progress.size(), 2u);  // 0, then the report that stopped the run
  EXPECT_NE(run.heights, heights);
  EXPECT_GT(total(run.erosion), 0.0);
  EXPECT_EQ(std::count(run.sediment.begin(), run.sediment.end(), 7.0f), 0);  // written, not the junk passed in
}

}  // namespace
}  // namespace thermal_test

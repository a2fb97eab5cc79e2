// Progress and cancellation of a CPU run, whose coarser levels run several iterations per launch, against a run of
// one iteration per launch on a device with memory of its own: the same reports with the same values, the same
// cancel queries, and a run cancelled at any of them gives the same bits.
#include <cstdint>
#include <string>
#include <vector>

#include "thermal/fused_iterations.hpp"
#include "thermal/level_schedule.hpp"
#include "thermal/thermal.hpp"
#include "tests/support/thread_count_guard.hpp"
#include "thermal_test_support.hpp"

namespace thermal_test {
namespace {

// The cancel query that answers true is the n-th one of a run; 0 never answers true.
int cancelling_query = 0;

// What a host sees of a run: its grids, the reports and the cancel queries.
struct observed {
  thermal_run run;
  std::vector<double> progress;
  int cancel_queries;
};

class ThermalFusedProgress : public frame_fixture {
 protected:
  static constexpr int threads = 4;  // fixes how the fused levels share out their rows

  sycl::queue cpu_queue = library_queue();
  const simulated_device gpu{usable_device("Thermal test GPU")};
  sycl::queue gpu_queue = library_queue(gpu.device());

  // Runs the module object as the export does, less the memory check, whose probe of the simulated device would
  // cost far more than the run; the cancel query answers true at the given query.
  static observed run_on(sycl::queue& queue, const std::vector<float>& heights, const thermal::Parameters& p,
                         int cancel_at) {
    const thread_count_guard guard(threads);
    host_a::clear();
    cancelling_query = cancel_at;
    Callbacks callbacks = host_a::run_record();
    callbacks.cancel_requested = [] { return ++host_a::cancel_queries == cancelling_query; };
    const std::size_t cells = heights.size();
    observed seen{{heights, std::vector<float>(cells), std::vector<float>(cells)}, {}, 0};
    {
      thermal::Thermal module(queue, seen.run.heights.data(), seen.run.sediment.data(), seen.run.erosion.data(),
                              nullptr, nullptr, p, callbacks);
      module.process();
      seen.run.status = module.cancelled ? RUN_CANCELLED : RUN_FINISHED;
    }
    seen.progress = host_a::progress;
    seen.cancel_queries = host_a::cancel_queries;
    return seen;
  }
};

TEST_F(ThermalFusedProgress, ReportsAndCancelledResultsAreThoseOfOneIterationPerLaunch) {
  const struct {
    std::int32_t width, height;
    float feature_size, duration;
  } cases[] = {
      {64, 64, 8.0f, 0.02f},     // coarser levels of 32 x 32 and 16 x 16, each one strip
      {276, 264, 8.0f, 0.01f},   // 138 x 132 and 69 x 66, both shared out
      {161, 97, 32.0f, 0.03f},   // four coarser levels of one strip, on odd sizes
      {256, 136, 16.0f, 0.02f},  // a shared level above levels of one strip
  };
  bool one_strip_seen = false, shared_seen = false;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + ", feature size " +
                 std::to_string(c.feature_size));
    thermal::Parameters p = unit_cell_parameters(c.width, c.height);
    p.feature_size = c.feature_size;
    p.duration = c.duration;
    p.sediment_removal = 0.2f;
    const thermal::level_schedule schedule = thermal::make_level_schedule(p);
    std::int64_t rows = c.height, columns = c.width;
    const double root_work = static_cast<double>(rows * columns) * schedule.iterations(schedule.coarser_levels);
    double coarser_work = 0;
    for (int level = schedule.coarser_levels - 1; level >= 0; --level) {
      rows /= 2;
      columns /= 2;
      coarser_work += static_cast<double>(rows * columns) * schedule.iterations(level);
      (thermal::make_strip_layout(rows, columns, threads).strips == 1 ? one_strip_seen : shared_seen) = true;
    }
    const double coarser_percent = 100.0 * coarser_work / (coarser_work + root_work);
    const std::vector<float> heights = noisy_hills(c.width, c.height, 31);
    const observed whole = run_on(gpu_queue, heights, p, 0);
    ASSERT_EQ(whole.run.status, RUN_FINISHED);
    ASSERT_EQ(whole.cancel_queries, 20);
    const observed fused = run_on(cpu_queue, heights, p, 0);
    EXPECT_EQ(fused.progress, whole.progress);
    EXPECT_EQ(fused.cancel_queries, whole.cancel_queries);
    expect_same_results(fused.run, whole.run);
    // Cancelled at every report of the coarser levels and at the first of the root, whose loop is the same either way.
    for (int query = 1; query <= whole.cancel_queries && whole.progress[query - 1] <= coarser_percent; ++query) {
      SCOPED_TRACE("cancelled at query " + std::to_string(query));
      const observed expected = run_on(gpu_queue, heights, p, query);
      ASSERT_EQ(expected.run.status, RUN_CANCELLED);
      const observed got = run_on(cpu_queue, heights, p, query);
      EXPECT_EQ(got.progress, expected.progress);
      EXPECT_EQ(got.cancel_queries, query);
      expect_same_results(got.run, expected.run);
    }
  }
  EXPECT_TRUE(one_strip_seen);
  EXPECT_TRUE(shared_seen);
}

}  // namespace
}  // namespace thermal_test

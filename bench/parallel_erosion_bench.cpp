// A whole particle erosion run of a 1024 x 1024 fractal terrain, on one thread and on all cores, with its
// particle steps per second.
#include <benchmark/benchmark.h>

#include <numeric>
#include <vector>

#include "bench_support.hpp"
#include "frame/callbacks.hpp"
#include "frame/queues.hpp"
#include "host_kit/erosion_parameters.hpp"
#include "host_kit/fractal_terrain.hpp"
#include "parallel_erosion/parallel_erosion.hpp"
#include "pelorin_terrain.h"

namespace {

constexpr std::int32_t side = 1024;

// The particle steps of a run as the module counts them, each point a particle records: every one adds a visit
// to its level's visits, so the visits of every level, once its iterations are done, add up to the run's
// steps. Counted in a run of its own, which gives the same steps as every timed run.
double particle_steps_of_run(sycl::queue& queue, const ParallelErosionParameters& params, const float_grid& terrain) {
  std::vector<float> heights = terrain.cells, flow(heights.size()), deposition(heights.size()), erosion(heights.size());
  parallel_erosion::ParallelErosion run(queue, params, heights.data(), nullptr, flow.data(), deposition.data(),
                                        erosion.data(), do_nothing_callbacks);
  double steps = 0.0;
  run.level_eroded = [&](parallel_erosion::LaplacianLevel& level) {
    const sycl::host_accessor visits{level.flow, sycl::read_only};
    steps += std::accumulate(visits.get_pointer(), visits.get_pointer() + visits.size(), 0.0);
  };
  run.erode();
  return steps;
}

// Argument: the thread count, 0 for all.
void BM_ParticleErosion(benchmark::State& state) {
  const thread_count threads(state);
  sycl::queue queue = cpu_queue();
  // Width 1024, terrain 1000 and features of 100: six levels.
  const ParallelErosionParameters params = erosion_parameters(side, side, 1000.0f, 200.0f, 100.0f, 20.0f, 7);
  const float_grid terrain = fractal_terrain(side, 3);
  static const double steps_per_run = particle_steps_of_run(queue, params, terrain);
  std::vector<float> heights, flow(terrain.cells.size()), deposition(flow.size()), erosion(flow.size());
  for (auto _ : state) {
    state.PauseTiming();
    heights = terrain.cells;
    state.ResumeTiming();
    const RunStatus status =
        ParallelErosionSimulation(handle_of(&queue), heights.data(), nullptr, flow.data(), deposition.data(), nullptr,
                                  erosion.data(), &params, &do_nothing_callbacks);
    if (status != RUN_FINISHED) state.SkipWithError("the run failed");
  }
  state.counters["particle_steps"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * steps_per_run, benchmark::Counter::kIsRate);
  state.SetLabel(std::to_string(threads.threads(state)) + " threads");
}
BENCHMARK(BM_ParticleErosion)->Arg(1)->Arg(0)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

// A whole particle erosion run of a 1024 x 1024 fractal terrain, on one thread and on all cores.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_support.hpp"
#include "examples/erosion_parameters.hpp"
#include "examples/fractal_terrain.hpp"
#include "frame/callbacks.hpp"
#include "frame/queues.hpp"
#include "pelorin_terrain.h"

namespace {

constexpr std::int32_t side = 1024;

// Argument: the thread count, 0 for all.
void BM_ParticleErosion(benchmark::State& state) {
  const thread_count threads(state);
  sycl::queue queue = cpu_queue();
  // Width 1024, terrain 1000 and features of 100: six levels.
  const ParallelErosionParameters params = erosion_parameters(side, side, 1000.0f, 200.0f, 100.0f, 20.0f, 7);
  const float_grid terrain = fractal_terrain(side, 3);
  std::vector<float> heights, flow(terrain.cells.size()), deposition(flow.size()), erosion(flow.size());
  for (auto _ : state) {
    state.PauseTiming();
    heights = terrain.cells;
    state.ResumeTiming();
    const RunStatus status = ParallelErosionSimulation(handle_of(&queue), heights.data(), nullptr, flow.data(),
                                                       deposition.data(), nullptr, erosion.data(), &params,
                                                       &do_nothing_callbacks);
    if (status != RUN_FINISHED) state.SkipWithError("the run failed");
  }
  state.SetLabel(std::to_string(threads.threads(state)) + " threads");
}
BENCHMARK(BM_ParticleErosion)->Arg(1)->Arg(0)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

// A whole particle erosion run of a 1024 x 1024 fractal terrain, on one thread and on all cores.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_support.hpp"
#include "examples/fractal_terrain.hpp"
#include "frame/queues.hpp"
#include "pelorin_terrain.h"

namespace {

constexpr std::int32_t side = 1024;

// A terrain of width 1024 and size 1000 with features of 100: six levels.
ParallelErosionParameters run_parameters() {
  ParallelErosionParameters p{};
  p.width = side;
  p.height = side;
  p.terrain_size = 1000.0f;
  p.height_scale = 200.0f;
  p.feature_size = 100.0f;
  p.iterations = 20.0f;
  p.seed = 7;
  p.erosion_strength = 0.5f;
  p.shape_strength = 0.5f;
  p.shape_factor = 0.5f;
  p.slope_factor = 1.0f;
  p.slope_limit_angle = 30.0f;
  p.flat_deposition = 0.5f;
  p.flat_angle = 5.0f;
  p.band_deposition = 0.5f;
  p.band_angle = 20.0f;
  p.capacity_blend = 0.3f;
  return p;
}

Callbacks quiet_callbacks() {
  return {[](double) {}, [] { return false; }, [](const char*) {}, [] {}, [](const char*) {}, [](size_t) {},
          [](size_t) {}, [] { return false; }};
}

// Argument: the thread count, 0 for all.
void BM_ParticleErosion(benchmark::State& state) {
  const thread_count threads(state);
  sycl::queue queue = cpu_queue();
  const ParallelErosionParameters params = run_parameters();
  const Callbacks callbacks = quiet_callbacks();
  const float_grid terrain = fractal_terrain(side, 3);
  std::vector<float> heights, flow(terrain.cells.size()), deposition(flow.size()), erosion(flow.size());
  for (auto _ : state) {
    state.PauseTiming();
    heights = terrain.cells;
    state.ResumeTiming();
    const RunStatus status = ParallelErosionSimulation(handle_of(&queue), heights.data(), nullptr, flow.data(),
                                                       deposition.data(), nullptr, erosion.data(), &params,
                                                       &callbacks);
    if (status != RUN_FINISHED) state.SkipWithError("the run failed");
  }
  state.SetLabel(std::to_string(threads.threads(state)) + " threads");
}
BENCHMARK(BM_ParticleErosion)->Arg(1)->Arg(0)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

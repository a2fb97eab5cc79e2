// The thermal shaper: its pass kernel in cells per second and a 2048 x 2048 run in seconds, each on one thread
// (argument 1) and on all cores (argument 0); and its slope response against the same with powf.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "bench_support.hpp"
#include "frame/callbacks.hpp"
#include "frame/queues.hpp"
#include "host_kit/fractal_terrain.hpp"
#include "pelorin_terrain.h"
#include "thermal_shaper/shaping_pass.hpp"

namespace {

constexpr std::int32_t side = 2048;

// The worked example's depth (level_span 100, scale 1000: eight levels at this width), slopes of a terrain
// whose heights span 0 to 1 around the response's midpoint.
constexpr ThermalShaperParameters example_parameters{side, side, 1000.0f, 512.0f, 100.0f, 1.0f, 1.0f, 1.0f};

void BM_ShapingPass(benchmark::State& state) {
  const thread_count threads(state);
  sycl::queue q = cpu_queue();
  const float_grid terrain = fractal_terrain(side, 1);
  std::vector<float> shaped(terrain.cells.size());
  const thermal_shaper::pass_constants constants = thermal_shaper::make_pass_constants(
      thermal_shaper::level_slope_scale(side, example_parameters), 1.5f, example_parameters.strength);
  for (auto _ : state) {
    thermal_shaper::submit_shaping_pass<false>(q, terrain.cells.data(), shaped.data(), nullptr, side, side, constants);
    q.wait();
  }
  state.counters["cells"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * side * side, benchmark::Counter::kIsRate);
}

void BM_ThermalShaperRun(benchmark::State& state) {
  const thread_count threads(state);
  sycl::queue q = cpu_queue();
  const float_grid terrain = fractal_terrain(side, 1);
  std::vector<float> heights;
  for (auto _ : state) {
    state.PauseTiming();
    heights = terrain.cells;
    state.ResumeTiming();
    const RunStatus status =
        ThermalShaper_Process(handle_of(&q), heights.data(), nullptr, &example_parameters, &do_nothing_callbacks);
    if (status != RUN_FINISHED) state.SkipWithError("the run failed");
  }
}

// The slope response of a million slopes on one thread: the kernel's power (argument 0) against powf (1).
void BM_SlopeResponse(benchmark::State& state) {
  std::vector<float> slopes(1 << 20), responses(slopes.size());
  for (std::size_t i = 0; i < slopes.size(); ++i) slopes[i] = 0.001f * static_cast<float>(i % 50000);
  const bool with_powf = state.range(0) == 1;
  for (auto _ : state) {
    if (with_powf) {
      for (std::size_t i = 0; i < slopes.size(); ++i)
        responses[i] = slopes[i] > 0.0f ? 1.0f - 1.0f / (std::pow(0.1f * slopes[i], 0.7071f) + 1.0f) : 0.0f;
    } else {
      for (std::size_t i = 0; i < slopes.size(); ++i) responses[i] = thermal_shaper::slope_response(slopes[i]);
    }
    benchmark::DoNotOptimize(responses.data());
  }
  state.counters["slopes"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * slopes.size(), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_ShapingPass)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ThermalShaperRun)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SlopeResponse)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

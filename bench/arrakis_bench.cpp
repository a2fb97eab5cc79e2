// The dune module on one thread and on all cores (argument 1 or 0): a run of 128 iterations over a 1024 x 1024
// fractal terrain, and over a 64 x 64 one, in iterations per second; over the same terrain the wind field and the
// saltation in cells per second, apply_sand_delta as a multiple of copying the bytes it moves; one avalanche sub-step
// with its application over 2048 x 2048 sand as a multiple of copying the 20 bytes per cell it must move (height, sand
// and bedrock read; sand and height written).
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "arrakis/avalanche_launch.hpp"
#include "arrakis/device_grid.hpp"
#include "arrakis/saltation_launch.hpp"
#include "arrakis/sand_delta_launch.hpp"
#include "arrakis/wind_field_launch.hpp"
#include "bench_support.hpp"
#include "frame/callbacks.hpp"
#include "frame/queues.hpp"
#include "host_kit/fractal_terrain.hpp"
#include "kernels/scaled_fixed_point_sums.hpp"
#include "pelorin_terrain.h"

namespace {

using namespace arrakis;

constexpr std::uint32_t side = 1024;
constexpr std::size_t cells = std::size_t{side} * side;
// The relief of the terrain, [0, 1], against a cell height scale that gives both open and sheltered cells.
constexpr float cell_height_scale = 0.002f;

// The dune state and the wind temporaries, in device memory of the CPU queue.
struct dune_state {
  explicit dune_state(sycl::queue& queue) : queue(queue) {
    const float_grid terrain = fractal_terrain(side, 5);
    queue.memcpy(height->data, terrain.cells.data(), cells * sizeof(float));
    queue.memcpy(blurred_height->data, terrain.cells.data(), cells * sizeof(float));
    queue.memcpy(bedrock->data, terrain.cells.data(), cells * sizeof(float));
    queue.fill(sand->data, 0.5f, cells);
    const kernels::fixed_point_scale scale = kernels::fixed_point_scale::for_terms(0.5f, cells + 1);
    queue.copy(&scale, sand_delta.scale->data, 1);
    launch_wind_field(queue, height, blurred_height, cell_height_scale, wind_x, wind_y, exposure);
    queue.wait();
  }

  sycl::queue& queue;
  const sycl::range<2> range{side, side};
  device_grid height{range, queue}, blurred_height{range, queue}, bedrock{range, queue}, sand{range, queue},
      wind_x{range, queue}, wind_y{range, queue}, exposure{range, queue};
  sand_delta_grid sand_delta{range, queue};
};

// Times launch(queue, dune) on the thread count of the argument, in cells per second.
template <typename Launch>
void time_cells(benchmark::State& state, const Launch& launch) {
  const thread_count threads(state);
  sycl::queue queue = cpu_queue();
  dune_state dune(queue);
  for (auto _ : state) {
    launch(queue, dune);
    queue.wait();
  }
  state.counters["cells"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * cells, benchmark::Counter::kIsRate);
  state.SetLabel(std::to_string(threads.threads(state)) + " threads");
}

void BM_WindField(benchmark::State& state) {
  time_cells(state, [](sycl::queue& queue, dune_state& dune) {
    launch_wind_field(queue, dune.height, dune.blurred_height, cell_height_scale, dune.wind_x, dune.wind_y,
                      dune.exposure);
  });
}

// The grains of a new iteration each time. Their moves pile up in sand_delta, which the grains only add to, so
// its contents do not change the work.
void BM_Saltation(benchmark::State& state) {
  std::uint32_t iteration = 0;
  time_cells(state, [&](sycl::queue& queue, dune_state& dune) {
    launch_saltation(queue, dune.sand, dune.exposure, dune.wind_x, dune.wind_y, cell_height_scale, iteration++,
                     dune.sand_delta);
  });
}

// Reads sand, bedrock and the 8-byte sand_delta and writes sand, height and sand_delta: 32 bytes per cell.
void BM_ApplySandDelta(benchmark::State& state) {
  const thread_count threads(state);
  sycl::queue queue = cpu_queue();
  dune_state dune(queue);
  against_copy_bound(state, 32.0 * cells, [&] {
    launch_apply_sand_delta(queue, dune.sand, dune.sand_delta, dune.height, dune.bedrock);
    queue.wait();
  });
}

// 128 iterations (duration 0.05) over dunes of about 40 height units with a sand layer of 1, on side x side cells
// (second argument): the full size, and a small grid whose many short launches show what sharing them out costs.
void BM_DuneSimulation(benchmark::State& state) {
  constexpr int iterations = 128;
  const thread_count threads(state);
  sycl::queue queue = cpu_queue();
  const auto run_side = static_cast<std::uint32_t>(state.range(1));
  const std::size_t run_cells = std::size_t{run_side} * run_side;
  const DuneParameters params{static_cast<std::int32_t>(run_side),
                              static_cast<std::int32_t>(run_side),
                              iterations / 2560.0f,
                              0.0f,
                              0,
                              30.0f,
                              0,
                              100.0f,
                              0.1f};
  float_grid terrain = fractal_terrain(run_side, 5);
  for (float& h : terrain.cells) h *= 40.0f;
  std::vector<float> height, sand, trails(run_cells);
  for (auto _ : state) {
    state.PauseTiming();
    height = terrain.cells;
    sand.assign(run_cells, 1.0f);
    state.ResumeTiming();
    if (DuneSimulation(handle_of(&queue), height.data(), sand.data(), trails.data(), &params, &do_nothing_callbacks) !=
        RUN_FINISHED)
      state.SkipWithError("the run failed");
  }
  state.counters["iterations"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * iterations, benchmark::Counter::kIsRate);
  state.SetLabel(std::to_string(threads.threads(state)) + " threads");
}
BENCHMARK(BM_DuneSimulation)->ArgsProduct({{1, 0}, {side, 64}})->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_WindField)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Saltation)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ApplySandDelta)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr std::int32_t avalanche_side = 2048;
constexpr double substep_bytes = 20.0 * avalanche_side * avalanche_side;

// The level's grids and the second pair the gathered sub-steps alternate with.
struct sand_grids {
  sand_grids() : bedrock(fractal_terrain(avalanche_side, 5).cells) {
    for (std::size_t i = 0; i < bedrock.size(); ++i) {
      bedrock[i] *= 40.0f;
      height[0][i] = bedrock[i] + sand[0][i];
    }
  }
  std::vector<float> bedrock;
  std::vector<float> sand[2] = {std::vector<float>(bedrock.size(), 1.0f), std::vector<float>(bedrock.size())};
  std::vector<float> height[2] = {std::vector<float>(bedrock.size()), std::vector<float>(bedrock.size())};
  int current = 0;
};

constexpr avalanche_rule rule{0.5f, false};

void BM_AvalancheSubstepGathered(benchmark::State& state) {
  const thread_count threads(state);
  sycl::queue queue = cpu_queue();
  sand_grids grids;
  against_copy_bound(state, substep_bytes, [&] {
    const int from = grids.current, to = 1 - from;
    launch_avalanche_applied(queue, avalanche_side, avalanche_side, grids.height[from].data(), grids.sand[from].data(),
                             grids.bedrock.data(), grids.height[to].data(), grids.sand[to].data(), rule);
    queue.wait();
    grids.current = to;
  });
}

BENCHMARK(BM_AvalancheSubstepGathered)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyBandwidth)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

// The dune module's kernels over a 1024 x 1024 fractal terrain on one thread and on all cores (argument 1 or 0):
// the wind field and the saltation in cells per second, apply_sand_delta as a multiple of copying the bytes it
// moves.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "arrakis/device_grid.hpp"
#include "arrakis/sand_delta_launch.hpp"
#include "arrakis/saltation_launch.hpp"
#include "arrakis/wind_field_launch.hpp"
#include "bench_support.hpp"
#include "examples/fractal_terrain.hpp"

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
    queue.fill(sand_delta->data, 0.0f, cells);
    launch_wind_field(queue, height, blurred_height, cell_height_scale, wind_x, wind_y, exposure);
    queue.wait();
  }

  sycl::queue& queue;
  const sycl::range<2> range{side, side};
  device_grid height{range, queue}, blurred_height{range, queue}, bedrock{range, queue}, sand{range, queue},
      sand_delta{range, queue}, wind_x{range, queue}, wind_y{range, queue}, exposure{range, queue};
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

// Reads sand, sand_delta and bedrock and writes sand, height and sand_delta: 24 bytes per cell.
void BM_ApplySandDelta(benchmark::State& state) {
  const thread_count threads(state);
  sycl::queue queue = cpu_queue();
  dune_state dune(queue);
  against_copy_bound(state, 24.0 * cells, [&] {
    launch_apply_sand_delta(queue, dune.sand, dune.sand_delta, dune.height, dune.bedrock);
    queue.wait();
  });
}

BENCHMARK(BM_WindField)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Saltation)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ApplySandDelta)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyBandwidth)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

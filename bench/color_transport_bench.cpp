// The colour transport of a 1024 x 1024 fractal terrain, in cells and walk steps per second, with colours from its
// height and slope; and its compose kernel over 4096 x 4096 as a multiple of copying the bytes it moves. On one
// thread and on all cores (argument 1 or 0).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "color_transport/color_transport.hpp"
#include "color_transport/compose.hpp"
#include "frame/callbacks.hpp"
#include "frame/queues.hpp"
#include "host_kit/fractal_terrain.hpp"
#include "pelorin_terrain.h"

namespace {

constexpr std::int32_t side = 1024;

ColorTransportParameters run_parameters() { return {side, side, 0.5f, 0.5f, 0.5f, 1.0f, 0.5f, 0, {}, 7}; }

// Channel 1 the height, 2 the slope, 3 the depth below the highest cell.
struct colours {
  std::vector<float> height, slope, depth;

  explicit colours(const float_grid& terrain) : height(terrain.cells), slope(height.size()), depth(height.size()) {
    for (std::size_t i = 0; i < height.size(); ++i) {
      const std::size_t x = i % side, y = i / side;
      const float dx = terrain.at(std::min<std::size_t>(x + 1, side - 1), y) - terrain.at(x, y);
      const float dy = terrain.at(x, std::min<std::size_t>(y + 1, side - 1)) - terrain.at(x, y);
      slope[i] = std::sqrt(dx * dx + dy * dy) * side;
      depth[i] = 1.0f - height[i];
    }
  }
};

// The walk steps of a run, counted in a run of its own, which takes the same steps as every timed run (paths do not
// depend on colours).
double steps_of_a_run(sycl::queue& queue, const float_grid& terrain) {
  colours channels(terrain);
  color_transport::ColorTransport run(queue, run_parameters(), terrain.cells.data(), channels.height.data(),
                                      channels.slope.data(), channels.depth.data(), nullptr, nullptr,
                                      do_nothing_callbacks);
  return walk_steps_of_run(run);
}

void BM_ColorTransportSimulation(benchmark::State& state) {
  const thread_count threads(state);
  sycl::queue queue = cpu_queue();
  const float_grid terrain = fractal_terrain(side, 3);
  static const double steps_per_run = steps_of_a_run(queue, terrain);
  const ColorTransportParameters params = run_parameters();
  const colours start(terrain);
  colours channels = start;
  for (auto _ : state) {
    state.PauseTiming();
    channels = start;
    state.ResumeTiming();
    if (ColorTransportSimulation(handle_of(&queue), terrain.cells.data(), channels.height.data(), channels.slope.data(),
                                 channels.depth.data(), nullptr, nullptr, &params,
                                 &do_nothing_callbacks) != RUN_FINISHED)
      state.SkipWithError("the run failed");
  }
  report_walk_rates(state, threads, double{side} * side, steps_per_run);
}
BENCHMARK(BM_ColorTransportSimulation)->Arg(1)->Arg(0)->Unit(benchmark::kSecond)->UseRealTime();

constexpr std::size_t large_side = 4096;
constexpr std::size_t large_cells = large_side * large_side;

// The compose kernel reads and writes the visits, three 64-bit sums, three colours and the heights: 88 bytes per
// cell.
void BM_ComposeKernel(benchmark::State& state) {
  const thread_count threads(state);
  sycl::queue queue = cpu_queue();
  std::uint32_t* visits = sycl::malloc_device<std::uint32_t>(large_cells, queue);
  std::array<std::int64_t*, 3> sums{};
  for (std::int64_t*& grid : sums) grid = sycl::malloc_device<std::int64_t>(large_cells, queue);
  std::array<float*, 4> floats{};
  for (float*& grid : floats) grid = sycl::malloc_device<float>(large_cells, queue);
  const color_transport::compose_grids grids{visits,    sums[0],   sums[1],   sums[2],
                                             floats[0], floats[1], floats[2], floats[3]};
  const kernels::fixed_point_scale scale = kernels::fixed_point_scale::for_terms(1.0f, 1u << 20);
  queue.fill(visits, 3u, large_cells);
  for (std::int64_t* grid : sums) queue.fill(grid, scale.units_of(1.5f), large_cells);
  for (float* grid : floats) queue.fill(grid, 0.5f, large_cells);
  queue.wait();
  const color_transport::compose_weights weights{0.7f, 2.0f, 0.5f, 1e-5f};
  against_copy_bound(state, 88.0 * large_cells, [&] {
    queue.parallel_for(sycl::range<1>(large_side),
                       [=](sycl::id<1> row) { compose_row(grids, row[0], large_side, weights, scale); });
    queue.wait();
  });
  sycl::free(visits, queue);
  for (std::int64_t* grid : sums) sycl::free(grid, queue);
  for (float* grid : floats) sycl::free(grid, queue);
  state.SetLabel(std::to_string(threads.threads(state)) + " threads");
}
BENCHMARK(BM_ComposeKernel)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_CopyBandwidth)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

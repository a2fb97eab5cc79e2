// The flow simulation of a 1024 x 1024 fractal terrain on one thread and on all cores (argument 1 or 0), in
// cells and walk steps per second; and its kernels over 4096 x 4096 (a pit-filling pass, the 20 passes of a level,
// the batch kernel) as multiples of copying the bytes they move.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "flow/flow.hpp"
#include "flow/pit_filling.hpp"
#include "flow/visit_counts.hpp"
#include "frame/callbacks.hpp"
#include "frame/queues.hpp"
#include "host_kit/fractal_terrain.hpp"
#include "pelorin_terrain.h"

namespace {

constexpr std::size_t large_side = 4096;
constexpr double grid_bytes = double{large_side} * large_side * sizeof(float);
constexpr int batched_passes = 20;

// Waves with a grain of noise: pits and ridges everywhere, the masks marked here and there.
sycl::buffer<float, 2> terrain() {
  sycl::buffer<float, 2> heights{sycl::range<2>(large_side, large_side)};
  sycl::host_accessor cells(heights, sycl::write_only, sycl::no_init);
  for (std::size_t i = 0; i < large_side * large_side; ++i)
    cells.get_pointer()[i] = 40.0f * std::sin(0.013f * static_cast<float>(i % large_side)) *
                                 std::cos(0.021f * static_cast<float>(i / large_side)) +
                             0.5f * static_cast<float>((i * 2654435761u) >> 24 & 0xff) / 255.0f;
  return heights;
}

// The pass of the pyramid: the raise kernel reads the heights and writes scratch and the mask (read and written
// back), the copy kernel reads scratch and writes the heights.
void BM_PitFillingPass(benchmark::State& state) {
  const thread_count threads(state);
  sycl::queue queue = cpu_queue();
  sycl::buffer<float, 2> heights = terrain(), scratch{heights.get_range()}, mask{heights.get_range()};
  queue.submit([&](sycl::handler& cgh) { cgh.fill(sycl::accessor(mask, cgh, sycl::write_only, sycl::no_init), 0.0f); });
  against_copy_bound(state, 6 * grid_bytes, [&] {
    flow::fill_pits_pass(queue, heights, scratch, &mask);
    queue.wait();
  });
}

// The 20 passes of a level as the pyramid runs them, one kernel each, the time given per pass: each reads one
// grid, writes the other and the mask.
void BM_PitFillingBatchedPass(benchmark::State& state) {
  const thread_count threads(state);
  sycl::queue queue = cpu_queue();
  sycl::buffer<float, 2> heights = terrain(), scratch{heights.get_range()}, mask{heights.get_range()};
  queue.submit([&](sycl::handler& cgh) { cgh.fill(sycl::accessor(mask, cgh, sycl::write_only, sycl::no_init), 0.0f); });
  against_copy_bound(state, batched_passes * 4 * grid_bytes, [&] {
    flow::fill_pits_passes(queue, heights, scratch, &mask, batched_passes);
    queue.wait();
  });
}

// The walk steps of a run, counted in a run of its own, which takes the same steps as every timed run.
double steps_of_a_run(sycl::queue& queue, const FlowParameters& params, const float_grid& terrain) {
  std::vector<float> map(terrain.cells.size());
  flow::Flow run(queue, params, terrain.cells.data(), map.data(), nullptr, do_nothing_callbacks);
  return walk_steps_of_run(run);
}

// Argument: the thread count, 0 for all.
void BM_FlowSimulation(benchmark::State& state) {
  constexpr std::int32_t side = 1024;
  const thread_count threads(state);
  sycl::queue queue = cpu_queue();
  const FlowParameters params{side, side, 0.5f, 1.0f, 7};
  const float_grid terrain = fractal_terrain(side, 3);
  static const double steps_per_run = steps_of_a_run(queue, params, terrain);
  std::vector<float> map(terrain.cells.size());
  for (auto _ : state) {
    if (FlowSimulation(handle_of(&queue), terrain.cells.data(), map.data(), nullptr, &params, &do_nothing_callbacks) !=
        RUN_FINISHED)
      state.SkipWithError("the run failed");
  }
  report_walk_rates(state, threads, double{side} * side, steps_per_run);
}
BENCHMARK(BM_FlowSimulation)->Arg(1)->Arg(0)->Unit(benchmark::kSecond)->UseRealTime();

// The batch kernel reads and writes the visits, the flow map and the heights: 24 bytes per cell.
void BM_BatchKernel(benchmark::State& state) {
  const thread_count threads(state);
  sycl::queue queue = cpu_queue();
  std::uint32_t* visits = sycl::malloc_device<std::uint32_t>(large_side * large_side, queue);
  float* map = sycl::malloc_device<float>(large_side * large_side, queue);
  float* heights = sycl::malloc_device<float>(large_side * large_side, queue);
  queue.fill(visits, 3u, large_side * large_side);
  queue.fill(map, 0.0f, large_side * large_side);
  queue.fill(heights, 1.0f, large_side * large_side).wait();
  against_copy_bound(state, 24.0 * large_side * large_side, [&] {
    queue.parallel_for(sycl::range<1>(large_side), [=](sycl::id<1> row) {
      const std::size_t start = row[0] * large_side;
      flow::fold_visits_row(visits + start, map + start, heights + start, large_side, 0.8f, 1e-5f);
    });
    queue.wait();
  });
  for (void* grid : {static_cast<void*>(visits), static_cast<void*>(map), static_cast<void*>(heights)})
    sycl::free(grid, queue);
  state.SetLabel(std::to_string(threads.threads(state)) + " threads");
}
BENCHMARK(BM_BatchKernel)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_PitFillingPass)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PitFillingBatchedPass)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyBandwidth)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

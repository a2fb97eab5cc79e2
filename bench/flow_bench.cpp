// The flow simulation and its kernels: a pit-filling pass over 4096 x 4096, on one thread (argument 1) and on
// all cores (0), as a multiple of copying the bytes it moves.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "bench_support.hpp"
#include "flow/pit_filling.hpp"

namespace {

constexpr std::size_t side = 4096;
constexpr double grid_bytes = double{side} * side * sizeof(float);
constexpr int batched_passes = 20;

// Waves with a grain of noise: pits and ridges everywhere, the masks marked here and there.
sycl::buffer<float, 2> terrain() {
  sycl::buffer<float, 2> heights{sycl::range<2>(side, side)};
  sycl::host_accessor cells(heights, sycl::write_only, sycl::no_init);
  for (std::size_t i = 0; i < side * side; ++i)
    cells.get_pointer()[i] =
        40.0f * std::sin(0.013f * static_cast<float>(i % side)) * std::cos(0.021f * static_cast<float>(i / side)) +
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

}  // namespace

BENCHMARK(BM_CopyBandwidth)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PitFillingPass)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PitFillingBatchedPass)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();

// The colour transport's kernels: the compose kernel over 4096 x 4096 as a multiple of copying the bytes it moves,
// on one thread and on all cores (argument 1 or 0).
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "bench_support.hpp"
#include "color_transport/compose.hpp"

namespace {

constexpr std::size_t side = 4096;
constexpr std::size_t cells = side * side;

// The compose kernel reads and writes the visits, three sums, three colours and the heights: 64 bytes per cell.
void BM_ComposeKernel(benchmark::State& state) {
  const thread_count threads(state);
  sycl::queue queue = cpu_queue();
  std::uint32_t* visits = sycl::malloc_device<std::uint32_t>(cells, queue);
  std::array<float*, 7> floats{};
  for (float*& grid : floats) grid = sycl::malloc_device<float>(cells, queue);
  const color_transport::compose_grids grids{visits,    floats[0], floats[1], floats[2],
                                             floats[3], floats[4], floats[5], floats[6]};
  queue.fill(visits, 3u, cells);
  for (float* grid : floats) queue.fill(grid, 0.5f, cells);
  queue.wait();
  const color_transport::compose_weights weights{0.7f, 2.0f, 0.5f, 1e-5f};
  against_copy_bound(state, 64.0 * cells, [&] {
    queue.parallel_for(sycl::range<1>(side), [=](sycl::id<1> row) { compose_row(grids, row[0], side, weights); });
    queue.wait();
  });
  sycl::free(visits, queue);
  for (float* grid : floats) sycl::free(grid, queue);
  state.SetLabel(std::to_string(threads.threads(state)) + " threads");
}
BENCHMARK(BM_ComposeKernel)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_CopyBandwidth)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

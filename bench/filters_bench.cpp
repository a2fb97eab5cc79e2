// Grid filters against the machine's copy bandwidth, measured in the same run.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cstring>
#include <vector>

#include "blur/fastblur.hpp"
#include "frame/async_errors.hpp"
#include "median_filter/median_filter.hpp"
#include "resampling/magic_kernel.hpp"

namespace {

constexpr std::size_t side = 4096;

sycl::queue cpu_queue() { return sycl::queue(sycl::cpu_selector_v, queue_async_handler{}, sycl::property::queue::in_order{}); }

std::vector<float> ramp_grid(std::size_t n) {
  std::vector<float> grid(n * n);
  for (std::size_t i = 0; i < grid.size(); ++i) grid[i] = static_cast<float>(i % 1013) * 0.01f;
  return grid;
}

// The bound: copying a 4096 x 4096 grid with all threads.
void BM_CopyBandwidth(benchmark::State& state) {
  const std::vector<float> source = ramp_grid(side);
  std::vector<float> destination(side * side);
  for (auto _ : state) {
#pragma omp parallel for schedule(static)
    for (std::size_t row = 0; row < side; ++row)
      std::memcpy(&destination[row * side], &source[row * side], side * sizeof(float));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * side * side * 2 * sizeof(float));
}

void BM_MagicHalving(benchmark::State& state) {
  sycl::queue q = cpu_queue();
  std::vector<float> grid = ramp_grid(side);
  usm_ptr<float, 2> source(sycl::range<2>(side, side), q, grid.data(), false, true);
  usm_ptr<float, 2> destination(sycl::range<2>(side / 2, side / 2), q);
  for (auto _ : state) {
    resampling::downsample_magic(source, destination);
    q.wait();
  }
  // Every source cell is read once and every destination cell written once.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (side * side + side * side / 4) * sizeof(float));
}

// The blur's grids are device arrays, as where it is used.
void BM_FourPassBlur(benchmark::State& state) {
  sycl::queue q = cpu_queue();
  const std::vector<float> input = ramp_grid(side);
  float* grid = sycl::malloc_device<float>(side * side, q);
  float* scratch1 = sycl::malloc_device<float>(side * side, q);
  float* scratch2 = sycl::malloc_device<float>(side * side, q);
  q.memcpy(grid, input.data(), side * side * sizeof(float)).wait();
  const auto n = static_cast<std::int32_t>(side);
  for (auto _ : state) {
    blur::detail::fastblur_half_pass<true, true>(q, grid, scratch1, n, 12.0f);
    blur::detail::fastblur_half_pass<true, false>(q, scratch1, scratch2, n, 12.0f);
    blur::detail::fastblur_half_pass<true, true>(q, scratch2, scratch1, n, 12.0f);
    blur::detail::fastblur_half_pass<true, false>(q, scratch1, scratch2, n, 12.0f);
    q.wait();
  }
  for (float* p : {grid, scratch1, scratch2}) sycl::free(p, q);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 4 * side * side * 2 * sizeof(float));
}

// Values spread evenly and without order: every window's middle moves from cell to cell.
std::vector<float> noise_grid(std::size_t n) {
  std::vector<float> grid(n * n);
  std::uint32_t state = 12345;
  for (float& v : grid) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    v = static_cast<float>(state >> 8) * 0x1p-24f;
  }
  return grid;
}

// One pass at radius 8 over 1024 x 1024; per cell, on the given number of threads (0: all), over a ramp
// (range(1) == 0), noise (1) or noise already filtered three times (2: smooth windows, whose values crowd into
// few of the value buckets). Every pass filters the same input.
void BM_MedianFilter(benchmark::State& state) {
  constexpr std::uint32_t size = 1024;
  sycl::queue q = cpu_queue();
  const int all = omp_get_max_threads();
  std::vector<float> input = state.range(1) == 0 ? ramp_grid(size) : noise_grid(size);
  if (state.range(1) == 2) median_filter::filter<256>(q, input.data(), {size, 8, 3});
  omp_set_num_threads(state.range(0) == 0 ? all : static_cast<int>(state.range(0)));
  std::vector<float> grid(input.size());
  for (auto _ : state) {
    state.PauseTiming();
    grid = input;
    state.ResumeTiming();
    median_filter::filter<256>(q, grid.data(), {size, 8, 1});
  }
  omp_set_num_threads(all);
  state.counters["per_cell"] = benchmark::Counter(static_cast<double>(state.iterations()) * size * size,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_CopyBandwidth)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MagicHalving)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FourPassBlur)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MedianFilter)->ArgsProduct({{1, 0}, {0, 1, 2}})->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();

// Grid filters against the machine's copy bandwidth, measured in the same run: the copy on its own, and next to
// the halving, the blur and a plain transpose, which report their time as a multiple of copying the bytes they
// move.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench_support.hpp"
#include "blur/fastblur.hpp"
#include "host_kit/fractal_terrain.hpp"
#include "median_filter/median_filter.hpp"
#include "resampling/magic_kernel.hpp"
#include "simd/lane_vectors.hpp"

namespace {

constexpr std::size_t side = 4096;
constexpr double grid_bytes = static_cast<double>(side * side * sizeof(float));

std::vector<float> ramp_grid(std::size_t n) {
  std::vector<float> grid(n * n);
  for (std::size_t i = 0; i < grid.size(); ++i) grid[i] = static_cast<float>(i % 1013) * 0.01f;
  return grid;
}

void BM_MagicHalving(benchmark::State& state) {
  sycl::queue q = cpu_queue();
  std::vector<float> grid = ramp_grid(side);
  usm_ptr<float, 2> source(sycl::range<2>(side, side), q, grid.data(), false, true);
  usm_ptr<float, 2> destination(sycl::range<2>(side / 2, side / 2), q);
  // Every source cell is read once and every destination cell written once.
  against_copy_bound(state, grid_bytes * 1.25, [&] {
    resampling::downsample_magic(source, destination);
    q.wait();
  });
}

// The blur's grids are device arrays, as where it is used. Each pass reads a grid and writes one. On the given
// number of threads (0: all), against the copy bound on as many.
void BM_FourPassBlur(benchmark::State& state) {
  sycl::queue q = cpu_queue();
  const thread_count threads(state);
  const std::vector<float> input = ramp_grid(side);
  float* grid = sycl::malloc_device<float>(side * side, q);
  float* scratch1 = sycl::malloc_device<float>(side * side, q);
  float* scratch2 = sycl::malloc_device<float>(side * side, q);
  q.memcpy(grid, input.data(), side * side * sizeof(float)).wait();
  const auto n = static_cast<std::int32_t>(side);
  // Pass range(1) alone (0 to 3: row order, transposed, row order, transposed), or all four for -1.
  const auto pass = [&](std::int64_t p) {
    float* const from[] = {grid, scratch1, scratch2, scratch1};
    float* const to[] = {scratch1, scratch2, scratch1, scratch2};
    if (p % 2 == 0)
      blur::detail::fastblur_half_pass<true, true>(q, from[p], to[p], n, 12.0f);
    else
      blur::detail::fastblur_half_pass<true, false>(q, from[p], to[p], n, 12.0f);
  };
  const std::int64_t only = state.range(1);
  if (only > 0) {  // the pass's input as the whole blur leaves it
    for (std::int64_t p = 0; p < only; ++p) pass(p);
    q.wait();
  }
  against_copy_bound(state, (only < 0 ? 4 : 1) * 2 * grid_bytes, [&] {
    for (std::int64_t p = 0; p < 4; ++p)
      if (only < 0 || p == only) pass(p);
    q.wait();
  });
  for (float* p : {grid, scratch1, scratch2}) sycl::free(p, q);
}

// The same grid transposed with no arithmetic, the limit of the blur's transposed passes, against the copy bound
// on as many threads: a work-item per band of 64 source rows, eight positions of all of them at a time (8 x 8
// transposes in registers), so that each destination row gets four whole cache lines together.
void BM_PlainTranspose(benchmark::State& state) {
  constexpr std::int64_t band_rows = 64, n = side;
  sycl::queue q = cpu_queue();
  const thread_count threads(state);
  const std::vector<float> input = ramp_grid(side);
  float* src = sycl::malloc_device<float>(side * side, q);
  float* dst = sycl::malloc_device<float>(side * side, q);
  q.memcpy(src, input.data(), side * side * sizeof(float)).wait();
  q.memcpy(dst, input.data(), side * side * sizeof(float)).wait();
  against_copy_bound(state, 2 * grid_bytes, [&] {
    q.parallel_for(sycl::range<1>(side / band_rows), [=](sycl::id<1> item) {
      const std::int64_t band_first = static_cast<std::int64_t>(item[0]) * band_rows;
      const float* rows[band_rows];
      for (std::int64_t k = 0; k < band_rows; ++k) rows[k] = src + (band_first + k) * n;
      for (std::int64_t i = 0; i < n; i += 8)
        for (std::int64_t g = 0; g < band_rows / 8; ++g) {
          simd::float8 columns[8];
          simd::load_columns(rows + 8 * g, i, columns);
          for (std::int64_t m = 0; m < 8; ++m) simd::store8(dst + (i + m) * n + band_first + 8 * g, columns[m]);
        }
    });
    q.wait();
  });
  for (float* p : {src, dst}) sycl::free(p, q);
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

// The median filter's inputs: a ramp, noise, noise already filtered three times (smooth, with plateaus of equal
// values), and the example host's speckled terrain.
std::vector<float> median_input(sycl::queue& q, std::int64_t kind, std::uint32_t size) {
  switch (kind) {
    case 0:
      return ramp_grid(size);
    case 1:
      return noise_grid(size);
    case 2: {
      std::vector<float> smooth = noise_grid(size);
      median_filter::filter<256>(q, smooth.data(), {size, 8, 3});
      return smooth;
    }
    default:
      return with_speckles(fractal_terrain(size, 7), 7).cells;
  }
}

// One pass at radius 8 over 1024 x 1024; per cell, on the given number of threads (0: all), over the input
// median_input(range(1)). Every pass filters the same input.
void BM_MedianFilter(benchmark::State& state) {
  constexpr std::uint32_t size = 1024;
  sycl::queue q = cpu_queue();
  const std::vector<float> input = median_input(q, state.range(1), size);
  const thread_count threads(state);
  std::vector<float> grid(input.size());
  for (auto _ : state) {
    state.PauseTiming();
    grid = input;
    state.ResumeTiming();
    median_filter::filter<256>(q, grid.data(), {size, 8, 1});
  }
  state.counters["per_cell"] = benchmark::Counter(static_cast<double>(state.iterations()) * size * size,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_CopyBandwidth)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MagicHalving)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FourPassBlur)->ArgsProduct({{1, 0}, {-1, 0, 1, 2, 3}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainTranspose)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MedianFilter)->ArgsProduct({{1, 0}, {0, 1, 2, 3}})->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();

// The thermal simulation in cell-iterations per second, on one thread (argument 1) and on all cores (0), next to
// two bounds of its traffic measured in the same run: the machine's memory copy bandwidth, and a pair of plain
// passes over the same grids that moves the bytes of one iteration (44 per cell) and does no arithmetic worth
// the name (on a machine whose caches hold the grids, this second bound is the cache's).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "bench_support.hpp"
#include "frame/callbacks.hpp"
#include "frame/queues.hpp"
#include "pelorin_terrain.h"

namespace {

constexpr std::int32_t side = 1024;
constexpr std::size_t cells = std::size_t{side} * side;
constexpr double bytes_per_cell_iteration = 44.0;  // release: 3 grids read, 3 written; transfer: 3 read, 2 written
constexpr int single_level_iterations = 100;

std::vector<float> terrain(std::int32_t n = side) {
  std::vector<float> heights(std::size_t(n) * n);
  for (std::size_t i = 0; i < heights.size(); ++i)
    heights[i] = 40.0f * std::sin(0.013f * static_cast<float>(i % n)) * std::cos(0.021f * static_cast<float>(i / n)) +
                 0.5f * static_cast<float>((i * 2654435761u) >> 24 & 0xff) / 255.0f;
  return heights;
}

ThermalParameters run_parameters(float ratio, float duration, std::int32_t n = side) {
  ThermalParameters p{};
  p.width = p.height = n;
  p.duration = duration;
  p.erosion_rate = 1.0f;
  p.curvature = 0.5f;
  p.talus_angle = 30.0f;
  p.feature_size = ratio;
  p.world_size = static_cast<float>(n);
  p.world_height = 1.0f;
  p.sediment_removal = 0.1f;
  return p;
}

// Times whole runs; cell_iterations, the work of one run, gives the rates (none when 0).
void run(benchmark::State& state, const ThermalParameters& params, double cell_iterations) {
  const thread_count threads(state);
  sycl::queue queue = cpu_queue();
  const std::vector<float> heights = terrain(params.width);
  std::vector<float> grid(heights.size()), sediment(heights.size()), erosion(heights.size());
  for (auto _ : state) {
    state.PauseTiming();
    grid = heights;
    state.ResumeTiming();
    if (ThermalSimulation(handle_of(&queue), grid.data(), sediment.data(), erosion.data(), nullptr, nullptr, &params,
                          &do_nothing_callbacks) != RUN_FINISHED)
      state.SkipWithError("the run failed");
  }
  if (cell_iterations == 0.0) return;
  state.counters["cell_iterations"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * cell_iterations, benchmark::Counter::kIsRate);
  state.SetBytesProcessed(
      static_cast<std::int64_t>(static_cast<double>(state.iterations()) * cell_iterations * bytes_per_cell_iteration));
}

// The worked example: ratio 128, six levels below the root, 261,246,976 cell-iterations.
void BM_ThermalRatio128(benchmark::State& state) { run(state, run_parameters(128.0f, 1.0f), 261246976.0); }

// A short run on a small grid, 512 x 512 for 256 iterations (duration 0.1) at ratio 128: few cells per launch, where
// sharing the launches out costs the most. Timed alone, without a count of its cell-iterations.
void BM_ThermalSmallGrid(benchmark::State& state) { run(state, run_parameters(128.0f, 0.1f, 512), 0.0); }

// The root alone (ratio 2) for 100 iterations: the regular kernel pair at the full grid size.
void BM_ThermalRootIterations(benchmark::State& state) {
  run(state, run_parameters(2.0f, single_level_iterations / 2560.0f), single_level_iterations * double{cells});
}

// The bound: 100 times the two passes' traffic over grids of the same size, through the same runtime.
void BM_IterationTrafficBound(benchmark::State& state) {
  const thread_count threads(state);
  sycl::queue queue = cpu_queue();
  std::vector<float> h = terrain(), s(cells, 0.5f), e(cells), d(cells), hn(cells), sn(cells);
  const sycl::range<1> rows(side);
  for (auto _ : state) {
    for (int i = 0; i < single_level_iterations; ++i) {
      float *heights = h.data(), *sediment = s.data(), *erosion = e.data(), *descent = d.data();
      float *heights_next = hn.data(), *sediment_next = sn.data();
      queue.parallel_for(rows, [=](sycl::id<1> r) {
        for (std::size_t c = r[0] * side; c < (r[0] + 1) * side; ++c) {
          sediment[c] += heights[c];
          erosion[c] += sediment[c];
          descent[c] = erosion[c];
        }
      });
      queue.parallel_for(rows, [=](sycl::id<1> r) {
        for (std::size_t c = r[0] * side; c < (r[0] + 1) * side; ++c) {
          heights_next[c] = heights[c] + descent[c];
          sediment_next[c] = sediment[c] - descent[c];
        }
      });
      h.swap(hn);
      s.swap(sn);
    }
    benchmark::ClobberMemory();
  }
  const double cell_iterations = static_cast<double>(state.iterations()) * single_level_iterations * double{cells};
  state.counters["cell_iterations"] = benchmark::Counter(cell_iterations, benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<std::int64_t>(cell_iterations * bytes_per_cell_iteration));
}

}  // namespace

BENCHMARK(BM_CopyBandwidth)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IterationTrafficBound)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ThermalRootIterations)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ThermalRatio128)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ThermalSmallGrid)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();

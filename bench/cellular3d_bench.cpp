// The cellular noise kernels, on one thread and on all cores (first argument 1 or 0), over a 2048 x 2048 fractal
// terrain: the top surface of a lattice 64 cells across and 32 levels high (jitters 1, mask_strength 0.1) in
// pixels per second, on one thread also against a direct float evaluation of every step on sampled rows; and the
// feature points of about 3e7 cells as a multiple of copying the 24 bytes each cell writes; and a whole render of
// the top surface's lattice (object, four kernels, release), in milliseconds.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "cellular3d/cellular3d.hpp"
#include "cellular3d/column_tops_launch.hpp"
#include "cellular3d/feature_points_launch.hpp"
#include "cellular3d/lattice_layout.hpp"
#include "cellular3d/top_surface_launch.hpp"
#include "host_kit/fractal_terrain.hpp"
#include "host_kit/host_callbacks.hpp"
#include "tests/cellular3d/direct_top_surface.hpp"

namespace {

using namespace cellular3d;

constexpr std::int32_t side = 2048;

Parameters lattice_record(float frequency, float vertical) {
  return {.width = side,
          .height = side,
          .frequency = frequency,
          .mask_strength = 0.1f,
          .extent_x = 1.0f,
          .extent_y = 1.0f,
          .height_range = vertical / frequency,
          .jitter_x = 1.0f,
          .jitter_y = 1.0f,
          .jitter_z = 1.0f,
          .seed = 7,
          .world_size = 1.0f,
          .z_stretch = 1.0f,
          .generator = 1};
}

// A lattice over the terrain with its cell arrays, made by the feature-point kernel (Draws).
struct lattice_cells {
  lattice_cells(const Parameters& p, const float_grid& terrain) : params(p), layout(layout_of(p)) {
    cells = layout.cells();
    points.resize(cells);
    weights.resize(cells);
    values.resize(cells);
    inputs = {static_cast<std::int32_t>(layout.x.size()),
              static_cast<std::int32_t>(layout.y.size()),
              p.seed,
              p.jitter_x,
              p.jitter_y,
              p.jitter_z,
              1.0f / layout.cell_scale[0],
              1.0f / layout.cell_scale[1],
              1.0f / layout.cell_scale[2],
              p.width,
              p.height,
              p.mask_strength,
              terrain.cells.data(),
              nullptr,
              layout.x.data(),
              layout.y.data()};
  }

  template <typename Draws>
  void make(sycl::queue& queue) {
    launch_feature_points<Draws>(queue, inputs, layout.levels, points.data(), weights.data(), values.data());
    queue.wait();
  }

  Parameters params;
  lattice_layout layout;
  std::size_t cells = 0;
  feature_inputs inputs{};
  std::vector<sycl::float3> points;
  std::vector<float> weights, values;
};

// The top surface's inputs: the lattice, its column tops and the pixel spans.
struct surface_setup {
  explicit surface_setup(sycl::queue& queue)
      : terrain(fractal_terrain(side, 3)), lattice(lattice_record(64.0f, 32.0f), terrain) {
    lattice.make<xorshift_draws>(queue);
    const std::int32_t cx = lattice.inputs.cx, cy = lattice.inputs.cy;
    column_top.resize(static_cast<std::size_t>(cx) * cy);
    column_top_max.resize(column_top.size());
    launch_column_tops(queue, lattice.weights.data(), cx, cy, lattice.layout.levels, column_top.data(),
                       column_top_max.data());
    queue.wait();
  }

  surface_lattice view() const {
    return {lattice.weights.data(), lattice.points.data(), lattice.values.data(),     column_top_max.data(),
            lattice.inputs.cx,      lattice.inputs.cy,     lattice.layout.levels - 3, lattice.inputs.uz};
  }

  float_grid terrain;
  lattice_cells lattice;
  std::vector<std::int32_t> column_top, column_top_max;
  std::vector<float> heights = std::vector<float>(std::size_t{side} * side), ids = heights;
};

// Pixels per second of the direct evaluation on this thread, over every sample_step-th row.
double direct_pixels_per_second(const surface_setup& s, std::int32_t sample_step) {
  const auto start = std::chrono::steady_clock::now();
  float sum = 0.0f;
  std::int64_t pixels = 0;
  for (std::int32_t i = 0; i < side; i += sample_step)
    for (std::int32_t j = 0; j < side; ++j, ++pixels)
      sum += direct_top_surface<float>(s.view(), s.lattice.layout.cell_scale[0], s.lattice.layout.cell_scale[1], i, j)
                 .height;
  benchmark::DoNotOptimize(sum);
  return static_cast<double>(pixels) / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_TopSurface(benchmark::State& state) {
  const thread_count threads(state);
  sycl::queue queue = cpu_queue();
  surface_setup s(queue);
  const surface_grids grids{s.heights.data(), s.ids.data(), side, s.lattice.layout.cell_scale[0],
                            s.lattice.layout.cell_scale[1]};
  const lattice_layout& layout = s.lattice.layout;
  const auto run = [&] {
    launch_top_surface(queue, s.view(), grids, layout.rows.data(), layout.rows.size(), layout.columns.data(),
                       layout.columns.size());
    queue.wait();
  };
  run();
  double seconds = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    run();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const double pixels_per_second = static_cast<double>(state.iterations()) * side * side / seconds;
  state.counters["pixels_per_second"] = pixels_per_second;
  if (threads.threads(state) == 1)
    state.counters["times_direct_float"] = pixels_per_second / direct_pixels_per_second(s, 16);
  state.SetLabel(std::to_string(threads.threads(state)) + " threads");
}

// 260 x 260 x 440 cells: a 16-byte point, a weight and a value each.
template <typename Draws>
void BM_FeaturePoints(benchmark::State& state) {
  const thread_count threads(state);
  sycl::queue queue = cpu_queue();
  const float_grid terrain = fractal_terrain(side, 3);
  lattice_cells lattice(lattice_record(256.0f, 435.2f), terrain);
  lattice.make<Draws>(queue);  // the arrays' memory is first touched here, not in the timed runs
  against_copy_bound(state, 24.0 * static_cast<double>(lattice.cells), [&] { lattice.make<Draws>(queue); });
  state.counters["cells"] = static_cast<double>(lattice.cells);
  state.SetLabel(std::to_string(threads.threads(state)) + " threads");
}

void BM_Cellular3DRender(benchmark::State& state) {
  const thread_count threads(state);
  sycl::queue queue = cpu_queue();
  const float_grid terrain = fractal_terrain(side, 3);
  const Parameters params = lattice_record(64.0f, 32.0f);
  std::vector<float> heights(terrain.cells.size()), ids(terrain.cells.size());
  for (auto _ : state) {
    heights = terrain.cells;
    Cellular3D module(queue, params, silent_callbacks());
    module.render<1>(heights.data(), ids.data(), nullptr);
  }
  state.SetLabel(std::to_string(threads.threads(state)) + " threads");
}

BENCHMARK(BM_Cellular3DRender)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TopSurface)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FeaturePoints<xorshift_draws>)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FeaturePoints<lcg_draws>)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyBandwidth)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

// The lighting module's kernels, each on one thread and on all cores (first argument 1 or 0): over 4096 x 4096,
// as multiples of copying the bytes they move on as many threads, the normals with the photon map cleared, the
// diffuse light and the composition (with and without albedo grids); the shadow pass over 512 x 512 with 37 light
// samples and the ambient-occlusion sweep over 512 x 512 with 371 sky directions, in nanoseconds per cell and
// sample or direction; the hybrid ambient occlusion's pyramid kernels over a 2048 x 2048 root (downsampling,
// upsampling, merge), as multiples of copying their bytes; a whole hybrid shading of 2048 x 2048 (4 levels,
// 5 subdivisions: 5,902 directions traced on 256 x 256), in seconds; and a whole shading with the direct light
// alone from 512 x 512 to 4096 x 4096, as a multiple of copying the caller's grids it reads and writes and in
// nanoseconds per cell (about the same at every size: the run makes no grid of its own).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bench_support.hpp"
#include "host_kit/fractal_terrain.hpp"
#include "host_kit/host_callbacks.hpp"
#include "lighting/ao_launch.hpp"
#include "lighting/diffuse_light_launch.hpp"
#include "lighting/light_composition_launch.hpp"
#include "lighting/lighting.hpp"
#include "lighting/pyramid_launch.hpp"
#include "lighting/shadow_launch.hpp"
#include "lighting/shadow_samples.hpp"
#include "lighting/surface_normals_launch.hpp"
#include "resampling/magic_kernel.hpp"

namespace {

using namespace lighting;

constexpr std::int32_t side = 4096;
constexpr double cells = double{side} * side;
const sycl::range<2> grid_range(side, side);

// A caller's grid, worked in place as on the CPU device.
struct host_grid {
  explicit host_grid(float value) : cells(std::size_t{side} * side, value) {}
  std::vector<float> cells;
  sycl::buffer<float, 2> buffer{cells.data(), grid_range, {sycl::property::buffer::use_host_ptr{}}};
};

// Every stage switched on, the light from the south-east at 40 degrees.
Parameters shading_record() {
  Parameters params{};
  params.width = side;
  params.height = side;
  params.extent = 4096.0f;
  params.height_scale = 600.0f;
  params.light_direction[0] = 0.54f;
  params.light_direction[1] = 0.54f;
  params.light_direction[2] = 0.64f;
  params.intensity = 1.0f;
  params.sun_intensity = 1.0f;
  params.sky_intensity = 0.3f;
  for (int c = 0; c < 3; ++c) {
    params.sun_color[c] = 1.0f;
    params.sky_color[c] = 0.8f;
  }
  params.albedo = 0.5f;
  params.direct_light = params.ambient_light = params.shadows = params.ambient_occlusion = 1;
  return params;
}

struct surface_grids {
  surface_grids() : terrain(fractal_terrain(side, 5)) {}
  float_grid terrain;
  sycl::buffer<float, 2> heights{terrain.cells.data(), grid_range, {sycl::property::buffer::use_host_ptr{}}};
  sycl::buffer<photon_sum, 2> photon_map{grid_range};
  sycl::buffer<sycl::float3, 2> normals{grid_range};
};

// Reads the heights, writes a 16-byte normal and an 8-byte photon-map cell: 28 bytes per cell.
void BM_NormalsAndPhotonMap(benchmark::State& state) {
  const thread_count threads(state);
  sycl::queue queue = cpu_queue();
  const Parameters params = shading_record();
  surface_grids grids;
  const auto run = [&] {
    compute_normals_and_init_photonmap(params, grids.heights, grids.photon_map, grids.normals, queue);
    queue.wait();
  };
  run();  // the internal grids' memory is first touched here, not in the timed runs
  against_copy_bound(state, 28.0 * cells, run);
  state.SetLabel(std::to_string(threads.threads(state)) + " threads");
}

// Reads a normal, writes a float: 20 bytes per cell.
void BM_DiffuseLight(benchmark::State& state) {
  const thread_count threads(state);
  sycl::queue queue = cpu_queue();
  const Parameters params = shading_record();
  surface_grids grids;
  compute_normals_and_init_photonmap(params, grids.heights, grids.photon_map, grids.normals, queue);
  host_grid diffuse(0.0f);
  against_copy_bound(state, 20.0 * cells, [&] {
    compute_diffuse_light(params, grids.normals, diffuse.buffer, queue);
    queue.wait();
  });
  state.SetLabel(std::to_string(threads.threads(state)) + " threads");
}

// Reads three terms (and three albedo grids with second argument 1), writes three channels: 24 or 36 bytes per cell.
void BM_Composition(benchmark::State& state) {
  const thread_count threads(state);
  sycl::queue queue = cpu_queue();
  const Parameters params = shading_record();
  const bool has_albedo = state.range(1) != 0;
  host_grid diffuse(0.7f), shadow(0.5f), occlusion(0.9f), out_0(0.0f), out_1(0.0f), out_2(0.0f), albedo_0(0.3f),
      albedo_1(0.4f), albedo_2(0.5f);
  const light_term_buffers terms{diffuse.buffer, shadow.buffer, occlusion.buffer};
  const channel_buffers composed{out_0.buffer, out_1.buffer, out_2.buffer};
  const channel_buffers albedo{albedo_0.buffer, albedo_1.buffer, albedo_2.buffer};
  against_copy_bound(state, (has_albedo ? 36.0 : 24.0) * cells, [&] {
    compose_light(params, terms, composed, albedo, has_albedo, queue);
    queue.wait();
  });
  state.SetLabel(std::to_string(threads.threads(state)) + " threads" + (has_albedo ? ", albedo grids" : ""));
}

BENCHMARK(BM_NormalsAndPhotonMap)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DiffuseLight)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Composition)->ArgsProduct({{1, 0}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

// The ray passes' benchmarks: 512 x 512 cells, 2 world units wide, over the fractal terrain's heights in [0, 1].
constexpr std::int32_t sweep_side = 512;
const sycl::range<2> sweep_range(sweep_side, sweep_side);

Parameters sweep_record() {
  Parameters params{};
  params.width = params.height = sweep_side;
  params.extent = 2.0f * sweep_side;
  params.height_scale = 1.0f;
  return params;
}

// Times run(), a pass over count rays per cell (light samples or sky directions, named by ray), once per
// iteration, and reports nanoseconds per cell and ray.
template <typename Run>
void time_sweeps(benchmark::State& state, const thread_count& threads, std::int32_t count, const std::string& ray,
                 const Run& run) {
  double seconds = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    run();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const double cell_rays = static_cast<double>(state.iterations()) * sweep_side * sweep_side * count;
  state.counters["ns_per_cell_" + ray] = seconds * 1e9 / cell_rays;
  state.SetLabel(std::to_string(threads.threads(state)) + " threads, " + std::to_string(count) + " " + ray + "s");
}

void BM_ShadowPass(benchmark::State& state) {
  const thread_count threads(state);
  sycl::queue queue = cpu_queue();
  float_grid terrain = fractal_terrain(sweep_side, 5);
  Parameters params = sweep_record();
  params.light_direction[0] = 0.6f;
  params.light_direction[1] = -0.3f;
  params.light_direction[2] = 0.4f;
  params.shadow_samples = 3;
  params.light_cone_angle = 3.0f;
  std::vector<photon_sum> photons(terrain.cells.size(), 0);
  std::vector<float> shadow(terrain.cells.size());
  sycl::buffer<float, 2> heights{terrain.cells.data(), sweep_range};
  sycl::buffer<photon_sum, 2> photon_map{photons.data(), sweep_range};
  sycl::buffer<float, 2> result{shadow.data(), sweep_range};
  sycl::buffer<sycl::float3> directions{sycl::range<1>(shadow_sample_capacity)};
  sycl::buffer<sycl::float2> offsets{sycl::range<1>(shadow_sample_capacity)};
  const std::int32_t count = init_shadow_samples(params, directions, offsets);
  time_sweeps(state, threads, count, "sample", [&] {
    launch_shadows(queue, params, heights, photon_map, directions, offsets, count, result);
    queue.wait();
  });
}

BENCHMARK(BM_ShadowPass)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyBandwidth)->Unit(benchmark::kMillisecond)->UseRealTime();

// 371 sky directions, as many as three icosphere subdivisions keep: a Fibonacci lattice over the part of the
// sphere above z = -0.15, out of the 642 vertices of those subdivisions.
constexpr std::int32_t ao_direction_count = 371, ao_vertex_count = 642;

std::vector<sycl::float3> fibonacci_sky() {
  std::vector<sycl::float3> directions;
  const double golden_angle = 3.14159265358979 * (3.0 - std::sqrt(5.0));
  for (std::int32_t i = 0; i < ao_direction_count; ++i) {
    const double z = 1.0 - 1.15 * (i + 0.5) / ao_direction_count, r = std::sqrt(1.0 - z * z);
    directions.push_back({float(r * std::cos(golden_angle * i)), float(r * std::sin(golden_angle * i)), float(z)});
  }
  return directions;
}

// The sums add up over the iterations (the pass does not clear them); each iteration's work is the same.
void BM_AoSweep(benchmark::State& state) {
  const thread_count threads(state);
  sycl::queue queue = cpu_queue();
  float_grid terrain = fractal_terrain(sweep_side, 5);
  const Parameters params = sweep_record();
  std::vector<float> occlusion(terrain.cells.size());
  std::vector<sycl::float3> sky = fibonacci_sky();
  std::vector<sycl::float2> offsets(sky.size(), sycl::float2{0.5f, 0.5f});
  sycl::buffer<float, 2> heights{terrain.cells.data(), sweep_range};
  sycl::buffer<sycl::float3, 2> normals{sweep_range};
  sycl::buffer<photon_sum, 2> accumulator{sweep_range};
  sycl::buffer<float, 2> result{occlusion.data(), sweep_range};
  sycl::buffer<sycl::float3> directions{sky.data(), sycl::range<1>(sky.size())};
  sycl::buffer<sycl::float2> offset{offsets.data(), sycl::range<1>(offsets.size())};
  compute_normals_and_init_photonmap(params, heights, accumulator, normals, queue);
  time_sweeps(state, threads, ao_direction_count, "direction", [&] {
    raytrace_ao(params, heights, normals, result, accumulator, directions, offset, queue, ao_direction_count,
                ao_vertex_count);
    queue.wait();
  });
}

BENCHMARK(BM_AoSweep)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr std::size_t pyramid_side = 2048;
constexpr double pyramid_cells = double{pyramid_side} * pyramid_side;
const sycl::range<2> pyramid_root(pyramid_side, pyramid_side);
const sycl::range<2> pyramid_half(pyramid_side / 2, pyramid_side / 2);

// A grid of the pyramid benchmarks over memory the host has already touched.
struct pyramid_grid {
  pyramid_grid(sycl::range<2> range, float value) : pyramid_grid(range, std::vector<float>(range.size(), value)) {}
  pyramid_grid(sycl::range<2> range, std::vector<float> values)
      : cells(std::move(values)), buffer(cells.data(), range, {sycl::property::buffer::use_host_ptr{}}) {}
  std::vector<float> cells;
  sycl::buffer<float, 2> buffer;
};

// Reads the root's heights, writes a quarter as many: 5 bytes per root cell.
void BM_PyramidDownsampling(benchmark::State& state) {
  const thread_count threads(state);
  sycl::queue queue = cpu_queue();
  pyramid_grid heights(pyramid_root, fractal_terrain(pyramid_side, 5).cells);
  pyramid_grid coarse(pyramid_half, 0.0f);
  against_copy_bound(state, 5.0 * pyramid_cells, [&] {
    resampling::downsample_magic(heights.buffer, coarse.buffer, queue);
    queue.wait();
  });
  state.SetLabel(std::to_string(threads.threads(state)) + " threads");
}

// Reads two quarter-size grids, writes two root-size ones: 10 bytes per root cell.
void BM_PyramidUpsampling(benchmark::State& state) {
  const thread_count threads(state);
  sycl::queue queue = cpu_queue();
  pyramid_grid coarse_base(pyramid_half, 0.4f), coarse_occlusion(pyramid_half, 0.8f);
  pyramid_grid base(pyramid_root, 0.0f), occlusion(pyramid_root, 0.0f);
  against_copy_bound(state, 10.0 * pyramid_cells, [&] {
    upsample_base_and_occlusion(coarse_base.buffer, coarse_occlusion.buffer, base.buffer, occlusion.buffer, queue);
    queue.wait();
  });
  state.SetLabel(std::to_string(threads.threads(state)) + " threads");
}

// Reads heights, base heights, normal z and occlusion, writes occlusion: 20 bytes per cell. The base is a copy of
// the heights and the strength 0, so each timed run merges the same values (its work does not depend on them).
void BM_PyramidMerge(benchmark::State& state) {
  const thread_count threads(state);
  sycl::queue queue = cpu_queue();
  Parameters params = shading_record();
  params.width = params.height = static_cast<std::int32_t>(pyramid_side);
  const std::vector<float> terrain = fractal_terrain(pyramid_side, 5).cells;
  pyramid_grid heights(pyramid_root, terrain), base(pyramid_root, terrain);
  pyramid_grid normal_z(pyramid_root, 0.9f), occlusion(pyramid_root, 0.8f);
  merge_gains gains = merge_gains_of(params, pyramid_side / 2, 4);
  gains.strength = 0.0f;
  against_copy_bound(state, 20.0 * pyramid_cells, [&] {
    merge_into_root(gains, heights.buffer, base.buffer, normal_z.buffer, occlusion.buffer, queue);
    queue.wait();
  });
  state.SetLabel(std::to_string(threads.threads(state)) + " threads");
}

BENCHMARK(BM_PyramidDownsampling)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PyramidUpsampling)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PyramidMerge)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole shading object in hybrid mode, the ambient light alone. The preparation tasks run on threads of their
// own, which take the process's thread count, not the benchmark's: on one thread, run with OMP_NUM_THREADS=1.
void BM_HybridShade(benchmark::State& state) {
  const thread_count threads(state);
  sycl::queue queue = cpu_queue();
  Parameters params = shading_record();
  params.width = params.height = static_cast<std::int32_t>(pyramid_side);
  params.direct_light = params.shadows = 0;
  params.ao_mode = 1;
  params.hybrid_ao_subdivisions = 5;
  params.pyramid_levels = 4;
  const std::vector<float> terrain = fractal_terrain(pyramid_side, 5).cells;
  std::vector<float> occlusion(terrain.size()), composed_0(terrain.size()), composed_1(terrain.size()),
      composed_2(terrain.size());
  for (auto _ : state) {
    LightingSYCL shading(queue, terrain.data(), nullptr, nullptr, occlusion.data(), composed_0.data(),
                         composed_1.data(), composed_2.data(), nullptr, nullptr, nullptr, params, silent_callbacks());
    shading.process();
  }
  state.SetLabel(std::to_string(threads.threads(state)) + " threads");
}

BENCHMARK(BM_HybridShade)->Arg(1)->Arg(0)->Unit(benchmark::kSecond)->UseRealTime();

// The whole shading object with the direct light alone (no shadows, no occlusion) over side x side cells (second
// argument), as a multiple of copying what such a run must move: the heights read, the diffuse light and three
// composed channels written, 20 bytes per cell. One thread means OMP_NUM_THREADS=1, as for the hybrid shading.
void BM_DirectShade(benchmark::State& state) {
  const thread_count threads(state);
  sycl::queue queue = cpu_queue();
  Parameters params = shading_record();
  const auto direct_side = static_cast<std::int32_t>(state.range(1));
  params.width = params.height = direct_side;
  params.ambient_light = params.shadows = params.ambient_occlusion = 0;
  const std::vector<float> terrain = fractal_terrain(static_cast<std::size_t>(direct_side), 5).cells;
  std::vector<float> diffuse(terrain.size()), composed_0(terrain.size()), composed_1(terrain.size()),
      composed_2(terrain.size());
  const auto run = [&] {
    LightingSYCL shading(queue, terrain.data(), diffuse.data(), nullptr, nullptr, composed_0.data(), composed_1.data(),
                         composed_2.data(), nullptr, nullptr, nullptr, params, silent_callbacks());
    shading.process();
  };
  run();  // the caller's grids are first touched here, as a caller's would be before it shades them
  against_copy_bound(state, 20.0 * static_cast<double>(terrain.size()), run);
  state.counters["ns_per_cell"] = benchmark::Counter(
      static_cast<double>(terrain.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetLabel(std::to_string(threads.threads(state)) + " threads");
}

BENCHMARK(BM_DirectShade)->ArgsProduct({{1, 0}, {512, 1024, 2048, 4096}})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

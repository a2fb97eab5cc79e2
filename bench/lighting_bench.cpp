// The lighting module's kernels, each on one thread and on all cores (first argument 1 or 0): over 4096 x 4096,
// as multiples of copying the bytes they move on as many threads, the normals with the photon map cleared, the
// diffuse light and the composition (with and without albedo grids); and the shadow pass over 512 x 512 with 37
// light samples, in nanoseconds per cell and sample.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "examples/fractal_terrain.hpp"
#include "lighting/diffuse_light_launch.hpp"
#include "lighting/light_composition_launch.hpp"
#include "lighting/shadow_launch.hpp"
#include "lighting/shadow_samples.hpp"
#include "lighting/surface_normals_launch.hpp"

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
  sycl::buffer<std::int32_t, 2> photon_map{grid_range};
  sycl::buffer<sycl::float3, 2> normals{grid_range};
};

// Reads the heights, writes a 16-byte normal and a photon-map cell: 24 bytes per cell.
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
  against_copy_bound(state, 24.0 * cells, run);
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

constexpr std::int32_t shadow_side = 512;

void BM_ShadowPass(benchmark::State& state) {
  const thread_count threads(state);
  sycl::queue queue = cpu_queue();
  float_grid terrain = fractal_terrain(shadow_side, 5);
  Parameters params{};
  params.width = params.height = shadow_side;
  params.extent = 2.0f * shadow_side;
  params.height_scale = 1.0f;
  params.light_direction[0] = 0.6f;
  params.light_direction[1] = -0.3f;
  params.light_direction[2] = 0.4f;
  params.shadow_samples = 3;
  params.light_cone_angle = 3.0f;
  const sycl::range<2> grid(shadow_side, shadow_side);
  std::vector<std::int32_t> photons(terrain.cells.size(), 0);
  std::vector<float> shadow(terrain.cells.size());
  sycl::buffer<float, 2> heights{terrain.cells.data(), grid};
  sycl::buffer<std::int32_t, 2> photon_map{photons.data(), grid};
  sycl::buffer<float, 2> result{shadow.data(), grid};
  sycl::buffer<sycl::float3> directions{sycl::range<1>(shadow_sample_capacity)};
  sycl::buffer<sycl::float2> offsets{sycl::range<1>(shadow_sample_capacity)};
  const std::int32_t count = init_shadow_samples(params, directions, offsets);
  double seconds = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    launch_shadows(queue, params, heights, photon_map, directions, offsets, count, result);
    queue.wait();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const double cell_samples = static_cast<double>(state.iterations()) * shadow_side * shadow_side * count;
  state.counters["ns_per_cell_sample"] = seconds * 1e9 / cell_samples;
  state.SetLabel(std::to_string(threads.threads(state)) + " threads, " + std::to_string(count) + " samples");
}

BENCHMARK(BM_ShadowPass)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyBandwidth)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

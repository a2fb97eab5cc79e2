// The lighting module on one thread and on all cores (argument 1 or 0): the shadow pass over 512 x 512 with 37
// light samples, in nanoseconds per cell and sample.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "examples/fractal_terrain.hpp"
#include "lighting/shadow_launch.hpp"
#include "lighting/shadow_samples.hpp"

namespace {

using namespace lighting;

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

}  // namespace

BENCHMARK_MAIN();

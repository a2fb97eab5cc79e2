// The sun exposure, each on one thread and on all cores (first argument 1 or 0): the weighted sweep over a
// 512 x 512 half grid, and over the 1024 x 1024 one of a whole run of 2048 x 2048 (second argument), against the
// sun samples of a whole year at 45 degrees north (about 1,160 kept), in nanoseconds per cell and kept sample; the
// upsampling of 1024 x 1024 into 2048 x 2048, as a multiple of copying the bytes it moves; and a whole run of
// 2048 x 2048 over the same year, in seconds, with the host sample loop's share of it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "host_kit/fractal_terrain.hpp"
#include "lighting/ao_launch.hpp"
#include "lighting/sun_exposure.hpp"
#include "lighting/sun_samples.hpp"
#include "lighting/surface_normals_launch.hpp"

namespace {

using namespace lighting;

// Days 1 to 365 at 45 degrees north in a slightly hazy sky, over side x side cells 2 world units wide of the
// fractal terrain's heights in [0, 1] scaled to 300.
Parameters year_record(std::int32_t side) {
  Parameters params{};
  params.width = params.height = side;
  params.extent = 2.0f * static_cast<float>(side);
  params.height_scale = 300.0f;
  params.first_day = 1;
  params.last_day = 365;
  params.latitude = 45.0f;
  params.extinction = 0.05f;
  return params;
}

struct sun_set {
  std::vector<sycl::float3> directions = std::vector<sycl::float3>(2000);
  std::vector<sycl::float2> offsets = std::vector<sycl::float2>(2000);
  std::vector<float> weights = std::vector<float>(2000);
  sun_sample_counts counts{};

  explicit sun_set(const Parameters& params)
      : counts(write_sun_samples(params, directions.data(), offsets.data(), weights.data())) {}
};

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The sums add up over the iterations (the pass does not clear them); each iteration's work is the same.
void BM_WeightedSweep(benchmark::State& state) {
  const auto half_side = static_cast<std::int32_t>(state.range(1));
  const sycl::range<2> range(half_side, half_side);
  const thread_count threads(state);
  sycl::queue queue = cpu_queue();
  float_grid terrain = fractal_terrain(half_side, 5);
  const Parameters params = year_record(half_side);
  sun_set sun(params);
  std::vector<float> exposure(terrain.cells.size());
  sycl::buffer<float, 2> heights{terrain.cells.data(), range};
  sycl::buffer<sycl::float3, 2> normals{range};
  sycl::buffer<photon_sum, 2> accumulator{range};
  sycl::buffer<float, 2> result{exposure.data(), range};
  sycl::buffer<sycl::float3> directions{sun.directions.data(), sycl::range<1>(sun.directions.size())};
  sycl::buffer<sycl::float2> offsets{sun.offsets.data(), sycl::range<1>(sun.offsets.size())};
  sycl::buffer<float> weights{sun.weights.data(), sycl::range<1>(sun.weights.size())};
  compute_normals_and_init_photonmap(params, heights, accumulator, normals, queue);
  const std::int32_t kept = sun.counts.direction_count;
  double seconds = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    raytrace_ao_sl(params, heights, normals, result, accumulator, directions, offsets, weights, queue, kept,
                   sun_exposure_scale(sun.counts.sample_count));
    queue.wait();
    seconds += seconds_since(start);
  }
  const double cell_samples = static_cast<double>(state.iterations()) * half_side * half_side * kept;
  state.counters["ns_per_cell_sample"] = seconds * 1e9 / cell_samples;
  state.SetLabel(std::to_string(threads.threads(state)) + " threads, " + std::to_string(kept) + " kept samples");
}

// Reads a quarter-size grid, writes the whole one: 5 bytes per cell of 2048 x 2048.
void BM_ExposureUpsampling(benchmark::State& state) {
  constexpr std::size_t side = 2048;
  const thread_count threads(state);
  sycl::queue queue = cpu_queue();
  std::vector<float> half_cells(side * side / 4, 0.6f), whole_cells(side * side, 0.0f);
  sycl::buffer<float, 2> half{
      half_cells.data(), sycl::range<2>(side / 2, side / 2), {sycl::property::buffer::use_host_ptr{}}};
  sycl::buffer<float, 2> whole{
      whole_cells.data(), sycl::range<2>(side, side), {sycl::property::buffer::use_host_ptr{}}};
  against_copy_bound(state, 5.0 * side * side, [&] {
    upsample_exposure(half, whole, queue);
    queue.wait();
  });
  state.SetLabel(std::to_string(threads.threads(state)) + " threads");
}

// The host sample loop runs on the calling thread whatever the thread count; its share is its time over the
// run's, both timed here.
void BM_SunLightIntegral(benchmark::State& state) {
  constexpr std::int32_t side = 2048;
  const thread_count threads(state);
  sycl::queue queue = cpu_queue();
  const Parameters params = year_record(side);
  const std::vector<float> terrain = fractal_terrain(side, 5).cells;
  std::vector<float> exposure(terrain.size());
  double run_seconds = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    integrate_sun_light(queue, terrain.data(), exposure.data(), params);
    run_seconds += seconds_since(start);
  }
  constexpr int loops = 20;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < loops; ++i) benchmark::DoNotOptimize(sun_set(params).counts);
  const double loop_seconds = seconds_since(start) / loops;
  state.counters["sample_loop_ms"] = loop_seconds * 1e3;
  state.counters["sample_loop_share"] = loop_seconds / (run_seconds / static_cast<double>(state.iterations()));
  state.SetLabel(std::to_string(threads.threads(state)) + " threads, " +
                 std::to_string(sun_set(params).counts.direction_count) + " kept samples");
}

BENCHMARK(BM_WeightedSweep)->ArgsProduct({{1, 0}, {512, 1024}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExposureUpsampling)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyBandwidth)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SunLightIntegral)->Arg(1)->Arg(0)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

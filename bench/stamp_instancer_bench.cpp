// The stamp instancer on one thread and on all cores (argument 1 or 0): 10^5 instances of 32 x 32 stamps from a
// 16-stamp atlas scattered uniformly over a 4096 x 4096 fractal terrain, in stamp pixels per second, next to a
// plain sequential stamping loop in instance order over the same instances (no pairing rule beyond it), and the
// export's whole run over them.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "frame/queues.hpp"
#include "host_kit/fractal_terrain.hpp"
#include "host_kit/host_callbacks.hpp"
#include "host_kit/stamp_scene.hpp"
#include "pelorin_terrain.h"
#include "stamp_instancer/base_height.hpp"
#include "stamp_instancer/instance_id.hpp"
#include "stamp_instancer/populate.hpp"

namespace {

using namespace stamp_instancer;

constexpr std::size_t side = 4096, stamp_size = 32, stamps = 16, instance_count = 100000;
constexpr double stamp_pixels = static_cast<double>(instance_count) * stamp_size * stamp_size;

struct scene {
  float_grid terrain = fractal_terrain(side, 7);
  float_grid atlas = stamp_atlas(stamp_size, stamps, 0.2f);
  std::vector<Instance> instances = scattered_instances(instance_count, side, side, stamps, 8);
  Parameters params = {side, side, stamp_size, stamp_size* stamps, stamp_size, stamp_size, instance_count};
};

const scene& the_scene() {
  static const scene s;
  return s;
}

// Times run(heights, ids, instances) on fresh copies of the grids and instances each iteration.
template <typename Run>
void time_stamping(benchmark::State& state, const std::string& label, const Run& run) {
  const scene& s = the_scene();
  for (auto _ : state) {
    std::vector<float> heights = s.terrain.cells, ids(heights.size(), 0.0f);
    std::vector<Instance> instances = s.instances;
    const auto start = std::chrono::steady_clock::now();
    run(heights.data(), ids.data(), instances.data());
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    benchmark::DoNotOptimize(heights.data());
  }
  state.counters["stamp_pixels"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * stamp_pixels, benchmark::Counter::kIsRate);
  state.SetLabel(label);
}

void BM_StampInstancerPopulate(benchmark::State& state) {
  const thread_count threads(state);
  sycl::queue queue = cpu_queue();
  time_stamping(state, std::to_string(threads.threads(state)) + " threads",
                [&](float* heights, float* ids, Instance* instances) {
                  populate(queue, heights, ids, the_scene().atlas.cells.data(), instances, the_scene().params);
                  queue.wait();
                });
}

// The export's whole run: the memory check and notices, the grids' way to the device and back.
void BM_StampInstancerPopulateExport(benchmark::State& state) {
  const thread_count threads(state);
  sycl::queue queue = cpu_queue();
  time_stamping(state, std::to_string(threads.threads(state)) + " threads",
                [&](float* heights, float* ids, Instance* instances) {
                  StampInstancer_Populate(handle_of(&queue), heights, ids, the_scene().atlas.cells.data(), instances,
                                          &the_scene().params, &silent_callbacks());
                });
}

// Every instance's base height, then its pixels in instance order, a larger value writing height and id.
void BM_PlainSequentialStamping(benchmark::State& state) {
  const scene& s = the_scene();
  time_stamping(state, "1 thread", [&](float* heights, float* ids, Instance* instances) {
    const std::int64_t width = side, height = side, size = stamp_size;
    for (std::size_t n = 0; n < instance_count; ++n) instances[n].z = base_height(instances[n], heights, width, height);
    for (std::size_t n = 0; n < instance_count; ++n) {
      const Instance& instance = instances[n];
      const float id = instance_id(n);
      const float* stamp = s.atlas.cells.data() + static_cast<std::size_t>(instance.stamp) * size * size;
      const std::int64_t left = static_cast<std::int64_t>(instance.x) - size / 2;
      const std::int64_t top = static_cast<std::int64_t>(instance.y) - size / 2;
      for (std::int64_t py = 0; py < size; ++py) {
        const std::int64_t row = top + py;
        if (row < 0 || row >= height) continue;
        for (std::int64_t px = 0; px < size; ++px) {
          const std::int64_t column = left + px;
          if (column < 0 || column >= width) continue;
          const float pixel = stamp[py * size + px];
          const float value = (pixel == 0.0f ? -99999.0f : pixel) + instance.z;
          if (value > heights[row * width + column]) {
            heights[row * width + column] = value;
            ids[row * width + column] = id;
          }
        }
      }
    }
  });
}

}  // namespace

BENCHMARK(BM_StampInstancerPopulate)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_StampInstancerPopulateExport)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_PlainSequentialStamping)->Unit(benchmark::kMillisecond)->UseManualTime();

BENCHMARK_MAIN();

// The debris module's kernels: the motion of one batch over a 1024 x 1024 fractal terrain on one thread and on
// all cores (argument 1 or 0), in particle steps per second; and the clearing and mask kernels over 4096 x 4096
// as multiples of copying the bytes they move.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "debris/batch_plan.hpp"
#include "debris/constants.hpp"
#include "debris/motion.hpp"
#include "debris/motion_launch.hpp"
#include "debris/placement_launch.hpp"
#include "debris/rock_grids.hpp"
#include "examples/fractal_terrain.hpp"

namespace {

using namespace debris;

constexpr std::uint32_t batch_seed = 1240250603u;

// A batch's particles over a terrain, placed afresh before every motion.
struct motion_batch {
  explicit motion_batch(std::uint32_t side)
      : terrain(fractal_terrain(side, 5)),
        trail(terrain.cells.size(), 0.0f),
        constants(constants_of({side, 100.0f, 30.0f, batch_capacity, 2.0f, 0.5f, 0.3f, 0.5f, 0, 0, {}, 0, 1})),
        height(terrain.cells.data(), sycl::range<2>(side, side)),
        speed_trail(trail.data(), sycl::range<2>(side, side)),
        block(&constants, sycl::range<1>(1)) {}

  void place(sycl::queue& queue) {
    launch_placement(queue, states, positions, particles, block, batch_capacity, batch_seed);
  }

  // The steps the batch's particles take, counted on the host: a particle stops taking them once it leaves.
  double steps_taken(sycl::queue& queue) {
    place(queue);
    const sycl::host_accessor placed{positions, sycl::read_only};
    const motion_grids grids{terrain.cells.data(), trail.data(), constants.parameters.resolution};
    const motion_form form = one_kernel_form(constants);
    double steps = 0.0;
    for (std::uint32_t slot = 0; slot < batch_capacity; ++slot) {
      DebrisPosition at = placed[slot];
      DebrisMotionState state{{0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, true};
      for (int step = 0; step < motion_steps && state.active; ++step, ++steps) {
        step_particle(state, at, grids, constants, form);
        move_particle(state, at, constants.time_step, cell_size_of(constants.parameters),
                      constants.parameters.extent);
      }
    }
    return steps;
  }

  float_grid terrain;
  std::vector<float> trail;
  DebrisConstants constants;
  sycl::buffer<float, 2> height;
  sycl::buffer<float, 2> speed_trail;
  sycl::buffer<DebrisConstants> block;
  sycl::buffer<DebrisMotionState> states{sycl::range<1>(batch_capacity)};
  sycl::buffer<DebrisPosition> positions{sycl::range<1>(batch_capacity)};
  sycl::buffer<DebrisParticle> particles{sycl::range<1>(batch_capacity)};
};

// Argument: the thread count, 0 for all.
void BM_BatchMotion(benchmark::State& state) {
  const thread_count threads(state);
  sycl::queue queue = cpu_queue();
  motion_batch batch(1024);
  const double steps = batch.steps_taken(queue);
  const motion_buffers buffers{batch.states, batch.positions, batch.height, batch.speed_trail, batch.block};
  for (auto _ : state) {
    state.PauseTiming();
    batch.place(queue);
    queue.wait();
    state.ResumeTiming();
    launch_motion(queue, buffers, batch_capacity, cell_size_of(batch.constants.parameters));
    queue.wait();
  }
  state.counters["steps"] = benchmark::Counter(static_cast<double>(state.iterations()) * steps,
                                               benchmark::Counter::kIsRate);
  state.SetLabel(std::to_string(threads.threads(state)) + " threads");
}
BENCHMARK(BM_BatchMotion)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr std::size_t large_side = 4096;
constexpr double grid_bytes = double{large_side} * large_side * sizeof(float);

// The caller's rock grids, worked in place as on the CPU device.
struct rock_grids {
  std::vector<float> values = std::vector<float>(large_side * large_side, 0.25f);
  std::vector<float> mask = std::vector<float>(large_side * large_side, 0.0f);
  sycl::buffer<float, 2> rock_value{values.data(), sycl::range<2>(large_side, large_side),
                                    {sycl::property::buffer::use_host_ptr{}}};
  sycl::buffer<float, 2> debris_mask{mask.data(), sycl::range<2>(large_side, large_side),
                                     {sycl::property::buffer::use_host_ptr{}}};
};

// Writes both grids: 8 bytes per cell.
void BM_ClearRockGrids(benchmark::State& state) {
  const thread_count threads(state);
  sycl::queue queue = cpu_queue();
  rock_grids grids;
  against_copy_bound(state, 2 * grid_bytes, [&] {
    clear_rock_grids(queue, grids.rock_value, grids.debris_mask);
    queue.wait();
  });
}

// Reads the values and writes the mask: 8 bytes per cell.
void BM_MarkDebris(benchmark::State& state) {
  const thread_count threads(state);
  sycl::queue queue = cpu_queue();
  rock_grids grids;
  against_copy_bound(state, 2 * grid_bytes, [&] {
    mark_debris(queue, grids.rock_value, grids.debris_mask);
    queue.wait();
  });
}

BENCHMARK(BM_ClearRockGrids)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MarkDebris)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyBandwidth)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

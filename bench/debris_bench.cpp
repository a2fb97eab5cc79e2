// The debris module on one thread and on all cores (argument 1 or 0): whole runs over a 1024 x 1024 fractal
// terrain; the motion of one batch in particle steps per second; the rasterization of one batch in footprint
// cells per second, against a bare evaluation of the same rock surfaces; and the clearing and mask kernels over
// 4096 x 4096 as multiples of copying the bytes they move.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "debris/batch_plan.hpp"
#include "debris/cell_update.hpp"
#include "debris/constants.hpp"
#include "debris/footprint_launch.hpp"
#include "debris/motion.hpp"
#include "debris/motion_launch.hpp"
#include "debris/placement_launch.hpp"
#include "debris/rasterization.hpp"
#include "debris/rock_grids.hpp"
#include "debris/rock_surface.hpp"
#include "debris/sharp_shape.hpp"
#include "debris/slope_sampling_launch.hpp"
#include "debris/warp_noise.hpp"
#include "debris/work_amount_launch.hpp"
#include "frame/callbacks.hpp"
#include "frame/queues.hpp"
#include "host_kit/fractal_terrain.hpp"
#include "pelorin_terrain.h"

namespace {

using namespace debris;

constexpr std::uint32_t batch_seed = 1240250603u;

// A batch's particles over a terrain, placed afresh before every motion.
struct motion_batch {
  explicit motion_batch(std::uint32_t side)
      : terrain(fractal_terrain(side, 5)),
        marks(terrain.cells.size(), unmarked),
        constants(constants_of({side, 100.0f, 30.0f, batch_capacity, 2.0f, 0.5f, 0.3f, 0.5f, 0, 0, {}, 0, 1})),
        height(terrain.cells.data(), sycl::range<2>(side, side)),
        speed_marks(marks.data(), sycl::range<2>(side, side)),
        block(&constants, sycl::range<1>(1)) {}

  void place(sycl::queue& queue) {
    launch_placement(queue, states, positions, particles, block, batch_capacity, batch_seed);
  }

  // The steps the batch's particles take, counted on the host: a particle stops taking them once it leaves.
  double steps_taken(sycl::queue& queue) {
    place(queue);
    const sycl::host_accessor placed{positions, sycl::read_only};
    const motion_grids grids{terrain.cells.data(), marks.data(), constants.parameters.resolution, batch_stamp(0)};
    double steps = 0.0;
    for (std::uint32_t slot = 0; slot < batch_capacity; ++slot) {
      DebrisPosition at = placed[slot];
      DebrisMotionState state{{0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, true};
      steps += run_particle(state, at, grids, constants, cell_size_of(constants.parameters));
    }
    return steps;
  }

  float_grid terrain;
  std::vector<std::uint64_t> marks;
  DebrisConstants constants;
  sycl::buffer<float, 2> height;
  sycl::buffer<std::uint64_t, 2> speed_marks;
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
  const motion_buffers buffers{batch.states, batch.positions, batch.height, batch.speed_marks, batch.block};
  std::uint64_t batch_index = 0;  // each batch's marks outrank the last one's, as in a run
  for (auto _ : state) {
    state.PauseTiming();
    batch.place(queue);
    queue.wait();
    state.ResumeTiming();
    launch_motion(queue, buffers, batch_capacity, cell_size_of(batch.constants.parameters), batch_index++);
    queue.wait();
  }
  state.counters["steps"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * steps, benchmark::Counter::kIsRate);
  state.SetLabel(std::to_string(threads.threads(state)) + " threads");
}
BENCHMARK(BM_BatchMotion)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The run of the speed target: 16,384 particles of 0.5 to 2 over 100 units; argument 1: the skewed sizes.
void BM_DebrisSimulation(benchmark::State& state) {
  constexpr std::uint32_t side = 1024;
  const thread_count threads(state);
  sycl::queue queue = cpu_queue();
  const DebrisParameters params{
      side, 100.0f, 30.0f, 16384, 2.0f, 0.5f, 0.3f, 0.5f, 0, 0, {}, static_cast<std::int32_t>(state.range(1)), 7};
  const float_grid terrain = fractal_terrain(side, 3);
  std::vector<float> height, rock_value(terrain.cells.size()), debris_mask(terrain.cells.size()),
      speed_trail(terrain.cells.size());
  for (auto _ : state) {
    state.PauseTiming();
    height = terrain.cells;
    state.ResumeTiming();
    if (DebrisSimulation(handle_of(&queue), height.data(), rock_value.data(), debris_mask.data(), speed_trail.data(),
                         &params, &do_nothing_callbacks) != RUN_FINISHED)
      state.SkipWithError("the run failed");
  }
  state.SetLabel(std::to_string(threads.threads(state)) + " threads" +
                 (state.range(1) != 0 ? ", skewed sizes" : ", uniform sizes"));
}
BENCHMARK(BM_DebrisSimulation)
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One batch of rocks ready to draw over a 1024 x 1024 terrain: placed, every particle drawn where it was placed,
// footprints, running totals and slopes in place.
struct rock_batch : motion_batch {
  explicit rock_batch(sycl::queue& queue) : motion_batch(1024), locks(make_cell_locks(queue)) {
    {
      const sycl::host_accessor record{block};
      record[0].parameters.render_unmoved = 1;
    }
    place(queue);
    launch_footprints(queue, positions, particles, block, batch_capacity);
    store_running_totals(particles, work_sums, batch_capacity);
    launch_slope_sampling(queue, particles, height, block, batch_capacity, cell_height_scale_of(constants.parameters));
    generate_warpnoise(queue, warp_a, 32);
    generate_warpnoise(queue, warp_b, 419);
    batch = {0, batch_capacity, query_work_amount(queue, work_sums, batch_capacity, 0), 1024};
  }

  rock_buffers buffers() { return {particles, work_sums, height, rock_value, locks, warp_a, warp_b}; }

  // The heights and values before any rock, so every timed rasterization raises the same cells.
  void restore(sycl::queue& queue) {
    queue.submit([&](sycl::handler& cgh) {
      const sycl::accessor cells{height, cgh, sycl::write_only, sycl::no_init};
      const sycl::accessor values{rock_value, cgh, sycl::write_only, sycl::no_init};
      const float* source = terrain.cells.data();
      cgh.parallel_for(height.get_range(), [=](sycl::id<2> cell) {
        cells[cell] = source[cell[0] * 1024 + cell[1]];
        values[cell] = 0.0f;
      });
    });
    queue.wait();
  }

  std::vector<float> values = std::vector<float>(terrain.cells.size());
  sycl::buffer<float, 2> rock_value{values.data(), sycl::range<2>(1024, 1024)};
  sycl::buffer<std::uint64_t> work_sums{sycl::range<1>(batch_capacity)};
  sycl::buffer<std::uint32_t> locks;
  sycl::buffer<float, 2> warp_a{sycl::range<2>(warp_noise_rows, warp_noise_columns)};
  sycl::buffer<float, 2> warp_b{sycl::range<2>(warp_noise_rows, warp_noise_columns)};
  footprint_batch batch{};
};

void report_cell_rate(benchmark::State& state, const thread_count& threads, double cells) {
  state.counters["cells"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * cells, benchmark::Counter::kIsRate);
  state.SetLabel(std::to_string(threads.threads(state)) + " threads, " + std::to_string(static_cast<long>(cells)) +
                 " footprint cells");
}

void BM_RasterizeBatch(benchmark::State& state) {
  const thread_count threads(state);
  sycl::queue queue = cpu_queue();
  rock_batch rocks(queue);
  const float chs = cell_height_scale_of(rocks.constants.parameters);
  for (auto _ : state) {
    state.PauseTiming();
    rocks.restore(queue);
    state.ResumeTiming();
    rasterize_sharp_rocks(queue, rocks.buffers(), rocks.batch, chs);
    queue.wait();
  }
  report_cell_rate(state, threads, static_cast<double>(rocks.batch.work.total_work));
}
BENCHMARK(BM_RasterizeBatch)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same rock surfaces, each footprint cell's evaluated into its own slot of a plain array: what the
// decomposition and the cell update add to is this.
void BM_EvaluateBatchSurfaces(benchmark::State& state) {
  const thread_count threads(state);
  sycl::queue queue = cpu_queue();
  rock_batch rocks(queue);
  const float chs = cell_height_scale_of(rocks.constants.parameters);
  struct cell_of_rock {
    std::uint32_t particle;
    float x, y;
  };
  std::vector<cell_of_rock> cells;
  std::vector<SharpShape> shapes_a(batch_capacity), shapes_b(batch_capacity);
  {
    const sycl::host_accessor particle{rocks.particles, sycl::read_only};
    for (std::uint32_t p = 0; p < batch_capacity; ++p) {
      make_particle_shapes(particle[p].seed, shapes_a[p], shapes_b[p]);
      const footprint f = footprint_of(particle[p], 1024);
      for (std::uint64_t row = 0; row < f.rows.length; ++row)
        for (std::uint64_t column = 0; column < f.columns.length; ++column)
          cells.push_back({p, footprint_coordinate(f.columns.start, f.columns.first + column),
                           footprint_coordinate(f.rows.start, f.rows.first + row)});
    }
  }
  std::vector<float> surfaces(cells.size());
  const sycl::host_accessor particle{rocks.particles, sycl::read_only};
  const sycl::host_accessor warp_a{rocks.warp_a, sycl::read_only}, warp_b{rocks.warp_b, sycl::read_only};
  const warp_grids warp{warp_a.get_pointer(), warp_b.get_pointer(), warp_noise_rows, warp_noise_columns};
  const DebrisParticle* particles = particle.get_pointer();
  const cell_of_rock* cell = cells.data();
  const SharpShape *a = shapes_a.data(), *b = shapes_b.data();
  float* out = surfaces.data();
  for (auto _ : state) {
    queue.parallel_for(sycl::range<1>(cells.size()), [=](sycl::id<1> i) {
      const cell_of_rock& c = cell[i[0]];
      out[i[0]] = faceted_surface(c.x, c.y, particles[c.particle], a[c.particle], b[c.particle], warp, chs).z;
    });
    queue.wait();
    benchmark::ClobberMemory();
  }
  report_cell_rate(state, threads, static_cast<double>(cells.size()));
}
BENCHMARK(BM_EvaluateBatchSurfaces)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr std::size_t large_side = 4096;
constexpr double grid_bytes = double{large_side} * large_side * sizeof(float);

// The caller's rock grids, worked in place as on the CPU device.
struct rock_grids {
  std::vector<float> values = std::vector<float>(large_side * large_side, 0.25f);
  std::vector<float> mask = std::vector<float>(large_side * large_side, 0.0f);
  sycl::buffer<float, 2> rock_value{
      values.data(), sycl::range<2>(large_side, large_side), {sycl::property::buffer::use_host_ptr{}}};
  sycl::buffer<float, 2> debris_mask{
      mask.data(), sycl::range<2>(large_side, large_side), {sycl::property::buffer::use_host_ptr{}}};
};

// A whole-grid kernel over the rock grids: clearing writes both, masking reads one and writes the other, 8 bytes
// per cell either way.
template <void (*Kernel)(sycl::queue&, sycl::buffer<float, 2>&, sycl::buffer<float, 2>&)>
void BM_RockGridKernel(benchmark::State& state) {
  const thread_count threads(state);
  sycl::queue queue = cpu_queue();
  rock_grids grids;
  against_copy_bound(state, 2 * grid_bytes, [&] {
    Kernel(queue, grids.rock_value, grids.debris_mask);
    queue.wait();
  });
}

BENCHMARK_TEMPLATE(BM_RockGridKernel, clear_rock_grids)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_RockGridKernel, mark_debris)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyBandwidth)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

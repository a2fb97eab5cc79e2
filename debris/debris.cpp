/*
 * Host side of the debris module: each private member wraps one device launch over buffers the
 * constructor creates. A run clears the rock grids and speed marks, then for each planned batch
 * places its particles, moves them in one kernel and draws them as rocks. After the last batch it
 * masks the rocks and lays the speed trail. Every batch reuses the same slot buffers, so the
 * buffer accessors put each batch's kernels after the previous batch's. Only the running totals
 * are read on the host, to size each rasterization.
 */
#include "debris.hpp"

#include "batch_plan.hpp"
#include "frame/grid_buffers.hpp"
#include "motion.hpp"
#include "motion_launch.hpp"
#include "placement_launch.hpp"
#include "cell_update.hpp"
#include "footprint_launch.hpp"
#include "frame/async_errors.hpp"
#include "rock_grids.hpp"
#include "slope_sampling_launch.hpp"
#include "warp_noise.hpp"
#include "work_amount_launch.hpp"

namespace debris {

// constants_buffer is made from the address of constants. This works only because constants is
// declared, and so initialized, before constants_buffer.
Debris::Debris(sycl::queue& queue, float* height, float* rock_value, float* debris_mask, float* speed_trail,
               const Parameters& params, const Callbacks& callbacks)
    : ModuleBase(queue, callbacks, module_id::debris),
      device_queue(&queue),
      parameters(params),
      grid_range(params.resolution, params.resolution),
      height(make_buffer(height, grid_range, queue, true)),
      rock_value(make_buffer(rock_value, grid_range, queue, true)),
      debris_mask(make_buffer(debris_mask, grid_range, queue, true)),
      speed_trail(make_buffer(speed_trail, grid_range, queue, true)),
      motion_states(sycl::range<1>(batch_capacity)),
      positions(sycl::range<1>(batch_capacity)),
      particles(sycl::range<1>(batch_capacity)),
      work_sums(sycl::range<1>(batch_capacity)),
      cell_locks(make_cell_locks(queue)),
      speed_marks(grid_range),
      warp_noise_a(sycl::range<2>(warp_noise_rows, warp_noise_columns)),
      warp_noise_b(sycl::range<2>(warp_noise_rows, warp_noise_columns)),
      constants(constants_of(params)),
      constants_buffer(make_buffer(&constants, 1, queue, true)) {
  // The two warp grids get separate seeds, both derived from the run's seed.
  const warp_seeds seeds = warp_noise_seeds(params.seed);
  generate_warpnoise(warp_noise_a, seeds.a);
  generate_warpnoise(warp_noise_b, seeds.b);
}

void Debris::run() {
  clear_rock_grids(*device_queue, rock_value, debris_mask);
  clear_speed_marks(*device_queue, speed_marks);
  batch_plan plan(parameters.particle_count, parameters.seed);
  // The batch index is first / batch_capacity. For example, a batch whose first particle is 2 x
  // batch_capacity gets index 2.
  while (const std::optional<batch> next = plan.next()) {
    place_particles(next->count, next->seed);
    simulation_async(next->count, next->first / batch_capacity);
    // A false render means device work failed. The remaining batches are skipped, but the masking
    // and trail steps below still run.
    if (!render(next->count)) break;
  }
  // These come after every batch so that they see all the batches' rocks and marks.
  mark_debris(*device_queue, rock_value, debris_mask);
  lay_speed_trail(*device_queue, speed_marks, speed_trail);
}

void Debris::place_particles(std::uint32_t count, std::uint32_t seed) {
  launch_placement(*device_queue, motion_states, positions, particles, constants_buffer, count, seed);
}

void Debris::simulation_async(std::uint32_t count, std::uint64_t batch_index) {
  launch_motion(*device_queue, {motion_states, positions, height, speed_marks, constants_buffer}, count,
                cell_size_of(parameters), batch_index);
}

void Debris::simulation_sync(std::uint32_t count, std::uint64_t batch_index) {
  launch_two_kernel_motion(*device_queue, {motion_states, positions, height, speed_marks, constants_buffer}, count,
                           cell_size_of(parameters), parameters.friction, batch_index);
}

bool Debris::render(std::uint32_t count) {
  launch_footprints(*device_queue, positions, particles, constants_buffer, count);
  // The totals are stored only after the footprints they sum.
  store_running_totals(particles, work_sums, count);
  // The check comes before any grid is written, so a failed batch writes neither height nor
  // rock_value.
  if (work_failed(*device_queue)) return false;
  launch_slope_sampling(*device_queue, particles, height, constants_buffer, count, cell_height_scale_of(parameters));
  // first is 0 because every batch occupies slots 0 to count - 1.
  render_sharp(warp_noise_a, warp_noise_b, count, 0);
  return true;
}

work_amount Debris::calculate_work_amount(std::uint32_t count, std::uint32_t first) {
  return query_work_amount(*device_queue, work_sums, count, first);
}

void Debris::render_sharp(sycl::buffer<float, 2>& warp_a, sycl::buffer<float, 2>& warp_b, std::uint32_t count,
                          std::uint32_t first) {
  rasterize_sharp_rocks(*device_queue, rock_buffers_with(warp_a, warp_b), footprint_batch_of(count, first),
                        cell_height_scale_of(parameters));
}

void Debris::render_rounded(sycl::buffer<float, 2>& warp_a, sycl::buffer<float, 2>& warp_b, std::uint32_t count,
                            std::uint32_t first) {
  rasterize_rounded_rocks(*device_queue, rock_buffers_with(warp_a, warp_b), footprint_batch_of(count, first),
                          cell_height_scale_of(parameters));
}

rock_buffers Debris::rock_buffers_with(sycl::buffer<float, 2>& warp_a, sycl::buffer<float, 2>& warp_b) {
  return {particles, work_sums, height, rock_value, cell_locks, warp_a, warp_b};
}

footprint_batch Debris::footprint_batch_of(std::uint32_t count, std::uint32_t first) {
  // The work amount is read on the host here, so each rasterization is sized by the batch's
  // running totals.
  return {first, count, calculate_work_amount(count, first), parameters.resolution};
}

void Debris::generate_warpnoise(sycl::buffer<float, 2>& grid, std::uint32_t seed) {
  // The qualified name selects the namespace's free function rather than this member of the same
  // name, which would otherwise call itself.
  debris::generate_warpnoise(*device_queue, grid, seed);
}

}  // namespace debris

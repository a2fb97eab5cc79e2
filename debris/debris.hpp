// The debris scattering: particles placed at random in batches slide down the terrain's slopes, leaving their
// speed marks, and are drawn as rocks merged into the terrain; the rock grids are cleared before the batches and
// masked after them.
#pragma once

#include <cstdint>

#include <sycl/sycl.hpp>

#include "constants.hpp"
#include "frame/module_base.hpp"
#include "parameters.hpp"
#include "rasterization.hpp"
#include "records.hpp"
#include "work_amount.hpp"
#include "work_decomposition.hpp"

namespace debris {

class Debris : public ModuleBase {
 public:
  // Over the caller's four N x N grids, each given its results when the object goes: height (the terrain, only
  // raised), rock_value and debris_mask (their contents are discarded) and speed_trail (marked where particles
  // pass, kept elsewhere). Starts the warp-noise kernels without waiting.
  Debris(sycl::queue& queue, float* height, float* rock_value, float* debris_mask, float* speed_trail,
         const Parameters& params, const Callbacks& callbacks);

  // Clears the rock grids, runs the batches, masks the rocks and lays the speed trail; returns without waiting for
  // the last batch.
  void run();

 private:
  void place_particles(std::uint32_t count, std::uint32_t seed);
  // The motion of the run's batch batch_index in one kernel, every step of a particle in its work item.
  void simulation_async(std::uint32_t count, std::uint64_t batch_index);
  // The batch's motion as a force kernel and a move kernel per step; the run takes simulation_async.
  void simulation_sync(std::uint32_t count, std::uint64_t batch_index);
  // Draws the batch's particles as faceted rocks: their footprints, running totals and slopes, then the rocks.
  // Returns false, drawing nothing, when the device failed work of the run: the batch's footprints are then not
  // to be trusted (a failed kernel leaves its records unwritten), and the run ends.
  bool render(std::uint32_t count);
  // The footprint cells of particles first to first + count - 1 and the work index of the first, on the host.
  work_amount calculate_work_amount(std::uint32_t count, std::uint32_t first);
  void render_sharp(sycl::buffer<float, 2>& warp_a, sycl::buffer<float, 2>& warp_b, std::uint32_t count,
                    std::uint32_t first);
  // The rounded twin of render_sharp, over the footprints render leaves; the run draws faceted rocks.
  void render_rounded(sycl::buffer<float, 2>& warp_a, sycl::buffer<float, 2>& warp_b, std::uint32_t count,
                      std::uint32_t first);
  void generate_warpnoise(sycl::buffer<float, 2>& grid, std::uint32_t seed);
  // What the rasterizers of particles first to first + count - 1 work on, with the given warp grids.
  rock_buffers rock_buffers_with(sycl::buffer<float, 2>& warp_a, sycl::buffer<float, 2>& warp_b);
  footprint_batch footprint_batch_of(std::uint32_t count, std::uint32_t first);

  sycl::queue* device_queue;
  Parameters parameters;
  sycl::range<2> grid_range;
  sycl::buffer<float, 2> height;
  sycl::buffer<float, 2> rock_value;
  sycl::buffer<float, 2> debris_mask;
  sycl::buffer<float, 2> speed_trail;
  sycl::buffer<DebrisMotionState> motion_states;
  sycl::buffer<DebrisPosition> positions;
  sycl::buffer<DebrisParticle> particles;
  sycl::buffer<std::uint64_t> work_sums;  // inclusive running totals of the slots' footprint cells
  sycl::buffer<std::uint32_t> cell_locks;
  sycl::buffer<std::uint64_t, 2> speed_marks;  // N x N: the mark each cell keeps until the trail is laid
  sycl::buffer<float, 2> warp_noise_a;
  sycl::buffer<float, 2> warp_noise_b;
  DebrisConstants constants;
  sycl::buffer<DebrisConstants> constants_buffer;
};

}  // namespace debris

// The debris scattering: particles placed at random in batches slide down the terrain's slopes, leaving their
// speed marks, and the rock grids are cleared before the batches and masked after them.
#pragma once

#include <cstdint>

#include <sycl/sycl.hpp>

#include "constants.hpp"
#include "frame/module_base.hpp"
#include "parameters.hpp"
#include "records.hpp"

namespace debris {

class Debris : public ModuleBase {
 public:
  // Over the caller's four N x N grids, each given its results when the object goes: height (the terrain, only
  // raised), rock_value and debris_mask (their contents are discarded) and speed_trail (marked where particles
  // pass, kept elsewhere). Starts the warp-noise kernels without waiting.
  Debris(sycl::queue& queue, float* height, float* rock_value, float* debris_mask, float* speed_trail,
         const Parameters& params, const Callbacks& callbacks);

  // Clears the rock grids, runs the batches and masks the rocks; returns without waiting.
  void run();

 private:
  void place_particles(std::uint32_t count, std::uint32_t seed);
  // The batch's motion in one kernel, every step of a particle in its work item.
  void simulation_async(std::uint32_t count);
  // The batch's motion as a force kernel and a move kernel per step; the run takes simulation_async.
  void simulation_sync(std::uint32_t count);
  void generate_warpnoise(sycl::buffer<float, 2>& grid, std::uint32_t seed);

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
  sycl::buffer<float, 2> warp_noise_a;
  sycl::buffer<float, 2> warp_noise_b;
  DebrisConstants constants;
  sycl::buffer<DebrisConstants> constants_buffer;
};

}  // namespace debris

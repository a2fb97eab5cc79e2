/*
 * Submits the placement kernel: each work item fills its slot in the three particle buffers from
 * the batch seed and the parameters in the constants block. The write-only, no_init accessors let
 * the runtime skip copying in the slots' earlier contents, which are all overwritten.
 */
#include "placement_launch.hpp"

#include "placement.hpp"

namespace debris {

void launch_placement(sycl::queue& queue, sycl::buffer<DebrisMotionState>& motion_states,
                      sycl::buffer<DebrisPosition>& positions, sycl::buffer<DebrisParticle>& particles,
                      sycl::buffer<DebrisConstants>& constants, std::uint32_t count, std::uint32_t batch_seed) {
  queue.submit([&](sycl::handler& cgh) {
    const sycl::accessor motion{motion_states, cgh, sycl::write_only, sycl::no_init};
    const sycl::accessor position{positions, cgh, sycl::write_only, sycl::no_init};
    const sycl::accessor particle{particles, cgh, sycl::write_only, sycl::no_init};
    const sycl::accessor block{constants, cgh, sycl::read_only};
    cgh.parallel_for(sycl::range<1>(count), [=](sycl::id<1> id) {
      // The id fits in 32 bits because the range comes from a uint32 count.
      const auto slot = static_cast<std::uint32_t>(id[0]);
      place_particle(slot, batch_seed, block[0].parameters, position[slot], particle[slot], motion[slot]);
    });
  });
}

}  // namespace debris

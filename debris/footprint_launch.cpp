/*
 * Submits the footprint kernel. One work item per slot reads the particle's position and the
 * constants block and writes the particle's footprint fields.
 */
#include "footprint_launch.hpp"

#include "footprint.hpp"

namespace debris {

void launch_footprints(sycl::queue& queue, sycl::buffer<DebrisPosition>& positions,
                       sycl::buffer<DebrisParticle>& particles, sycl::buffer<DebrisConstants>& constants,
                       std::uint32_t count) {
  queue.submit([&](sycl::handler& cgh) {
    const sycl::accessor position{positions, cgh, sycl::read_only};
    // The access is read-write because place_footprint also reads start_position from the record
    // it updates.
    const sycl::accessor particle{particles, cgh, sycl::read_write};
    const sycl::accessor block{constants, cgh, sycl::read_only};
    cgh.parallel_for(sycl::range<1>(count), [=](sycl::id<1> id) {
      const std::size_t slot = id[0];
      place_footprint(position[slot], block[0], particle[slot]);
    });
  });
}

}  // namespace debris

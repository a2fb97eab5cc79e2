/*
 * Builds both faceted shapes of a range of particles on the device, one work item per particle,
 * from that particle's seed alone.
 */
#include "sharp_shape_launch.hpp"

namespace debris {

void launch_sharp_shapes(sycl::queue& queue, sycl::buffer<DebrisParticle>& particles,
                         sycl::buffer<SharpShape>& shapes_a, sycl::buffer<SharpShape>& shapes_b, std::uint32_t count,
                         std::uint32_t first) {
  queue.submit([&](sycl::handler& cgh) {
    const sycl::accessor shape_a{shapes_a, cgh, sycl::write_only, sycl::no_init};
    const sycl::accessor shape_b{shapes_b, cgh, sycl::write_only, sycl::no_init};
    const sycl::accessor particle{particles, cgh, sycl::read_only};
    cgh.parallel_for(sycl::range<1>(count), [=](sycl::id<1> id) {
      const std::size_t j = id[0];
      // Particle first + j fills entry j: the shape buffers count from the range's start, not by
      // slot.
      make_particle_shapes(particle[first + j].seed, shape_a[j], shape_b[j]);
    });
  });
}

}  // namespace debris

/*
 * Runs sample_slope on the device for slots 0 to count - 1, each work item updating its own
 * particle in place from the shared height grid.
 */
#include "slope_sampling_launch.hpp"

#include "kernels/accessor_pointer.hpp"
#include "slope_sampling.hpp"

namespace debris {

void launch_slope_sampling(sycl::queue& queue, sycl::buffer<DebrisParticle>& particles, sycl::buffer<float, 2>& height,
                           sycl::buffer<DebrisConstants>& constants, std::uint32_t count, float cell_height_scale) {
  // The column count is the N of the N x N grid, read on the host and captured by value.
  const auto resolution = static_cast<std::uint32_t>(height.get_range()[1]);
  queue.submit([&](sycl::handler& cgh) {
    const sycl::accessor particle{particles, cgh, sycl::read_write};
    const sycl::accessor grid{height, cgh, sycl::read_only};
    const sycl::accessor block{constants, cgh, sycl::read_only};
    cgh.parallel_for(sycl::range<1>(count), [=](sycl::id<1> id) {
      sample_slope(kernels::pointer_of(grid), resolution, cell_height_scale, block[0].slope_scale, particle[id[0]]);
    });
  });
}

}  // namespace debris

/*
 * Fills a warp-noise grid on the device, one work item per cell, each computing its value on its
 * own from the seed and its coordinates.
 */
#include "warp_noise.hpp"

namespace debris {

void generate_warpnoise(sycl::queue& queue, sycl::buffer<float, 2>& grid, std::uint32_t seed) {
  queue.submit([&](sycl::handler& cgh) {
    const sycl::accessor cells{grid, cgh, sycl::write_only, sycl::no_init};
    const float width = static_cast<float>(grid.get_range()[1]);
    cgh.parallel_for(grid.get_range(), [=](sycl::id<2> cell) {
      cells[cell] =
          warp_noise_value(width, seed, static_cast<std::uint32_t>(cell[0]), static_cast<std::uint32_t>(cell[1]));
    });
  });
}

}  // namespace debris

// The pending sand change of a mover over the dune grids, and the kernel apply_sand_delta after it.
#pragma once

#include <cstdint>

#include <sycl/sycl.hpp>

#include "device_grid.hpp"
#include "frame/usm_ptr.hpp"
#include "kernels/scaled_fixed_point_sums.hpp"

namespace arrakis {

// The change in fixed point, zero between movers, and the scale of its units: the mover finds the largest
// magnitude it adds, turns it into the scale and adds with it, all on the device.
struct sand_delta_grid {
  // Zeroed, without waiting.
  sand_delta_grid(sycl::range<2> size, sycl::queue& queue);

  usm_ptr<std::int64_t, 2> units;
  usm_ptr<float, 1> largest_term;
  usm_ptr<kernels::fixed_point_scale, 1> scale;
};

// Submits, without waiting, the application of sand_delta to sand, the rebuilt height and the cleared sand_delta.
void launch_apply_sand_delta(sycl::queue& queue, const device_grid& sand, const sand_delta_grid& sand_delta,
                             const device_grid& height, const device_grid& bedrock);

}  // namespace arrakis

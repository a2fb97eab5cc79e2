// The kernel apply_sand_delta over the dune grids, after every mover.
#pragma once

#include <sycl/sycl.hpp>

#include "device_grid.hpp"

namespace arrakis {

// Submits, without waiting, the application of sand_delta to sand, the rebuilt height and the cleared sand_delta.
void launch_apply_sand_delta(sycl::queue& queue, const device_grid& sand, const device_grid& sand_delta,
                             const device_grid& height, const device_grid& bedrock);

}  // namespace arrakis

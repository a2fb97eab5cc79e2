// The wind field kernel over the dune grids: every cell's wind first, then every cell's upwind trace and exposure.
#pragma once

#include <sycl/sycl.hpp>

#include "device_grid.hpp"

namespace arrakis {

// Submits, without waiting, the two passes that write wind_x, wind_y and exposure from height and
// blurred_height with the cell height scale k. The trace of the second pass reads the winds of other cells, so
// it starts only when the first pass has written them all.
void launch_wind_field(sycl::queue& queue, const device_grid& height, const device_grid& blurred_height,
                       float cell_height_scale, const device_grid& wind_x, const device_grid& wind_y,
                       const device_grid& exposure);

}  // namespace arrakis

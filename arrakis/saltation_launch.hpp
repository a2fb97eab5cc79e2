// The saltation kernel over the dune grids: one grain per source cell.
#pragma once

#include <cstdint>

#include <sycl/sycl.hpp>

#include "device_grid.hpp"
#include "sand_delta_launch.hpp"

namespace arrakis {

// Submits, without waiting, the grains of iteration n (the index counting from 0, which makes every iteration
// draw differently) with the cell height scale k: first the largest amount a cell lifts and the fixed-point scale
// it gives, then the grains, which add their moves into sand_delta (holding zeros) in that scale.
void launch_saltation(sycl::queue& queue, const device_grid& sand, const device_grid& exposure,
                      const device_grid& wind_x, const device_grid& wind_y, float cell_height_scale,
                      std::uint32_t iteration, const sand_delta_grid& sand_delta);

}  // namespace arrakis

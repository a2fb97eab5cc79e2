// The saltation kernel over the dune grids: one grain per source cell.
#pragma once

#include <cstdint>

#include <sycl/sycl.hpp>

#include "device_grid.hpp"

namespace arrakis {

// Submits, without waiting, the grains of iteration n (the index counting from 0, which makes every iteration
// draw differently) with the cell height scale k. They add their moves into sand_delta, which must hold zeros.
void launch_saltation(sycl::queue& queue, const device_grid& sand, const device_grid& exposure,
                      const device_grid& wind_x, const device_grid& wind_y, float cell_height_scale,
                      std::uint32_t iteration, const device_grid& sand_delta);

}  // namespace arrakis

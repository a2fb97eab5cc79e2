// The trail kernel over the loop's wind grids and the level's trail grid (W columns, H rows, row-major).
#pragma once

#include <cstdint>

#include <sycl/sycl.hpp>

namespace arrakis {

// Submits deposit_trails, without waiting: one walker per 256 cells adds its path's weights into trails with
// atomic additions. A grid of one row or column has no splat and runs nothing.
void deposit_trails(sycl::queue& queue, std::int32_t width, std::int32_t height, const float* wind_x,
                    const float* wind_y, float* trails);

}  // namespace arrakis

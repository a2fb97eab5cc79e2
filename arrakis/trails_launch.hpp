// The trail kernel over the loop's wind grids and the level's trail grid (W columns, H rows, row-major).
#pragma once

#include <cstdint>

#include <sycl/sycl.hpp>

namespace arrakis {

// Writes the trails of the wind into every cell of trails and returns when they are there: one walker per 256
// cells adds its path's weights into sums in fixed point, whose totals do not depend on the order of the
// walkers, and the totals then become the trails. A grid of one row or column has no splat: its trails are 0.
void deposit_trails(sycl::queue& queue, std::int32_t width, std::int32_t height, const float* wind_x,
                    const float* wind_y, float* trails);

}  // namespace arrakis

/*
 * Computes the wind and exposure grids in two passes. The first writes every cell's unit wind. The
 * second traces upwind from every cell through those winds and turns the steepest rise into
 * exposure.
 */
#include "wind_field_launch.hpp"

#include <cstddef>

#include "wind_field.hpp"

namespace arrakis {

void launch_wind_field(sycl::queue& queue, const device_grid& height, const device_grid& blurred_height,
                       float cell_height_scale, const device_grid& wind_x, const device_grid& wind_y,
                       const device_grid& exposure) {
  const grid_extent extent = extent_of(height);
  // With k = 0 this is infinite, and the slope terms become infinite or NaN, which wind_at answers
  // with the prevailing wind.
  const float inv_cell_height_scale = 1.0f / cell_height_scale;
  queue.parallel_for(height->range,
                     [=, blurred = blurred_height->data, wx = wind_x->data, wy = wind_y->data](sycl::item<2> cell) {
                       const std::uint32_t x = column_of(cell);
                       const std::uint32_t y = row_of(cell);
                       const wind w = wind_at(x, y, extent, blurred, inv_cell_height_scale);
                       const std::size_t i = offset_of(x, y, extent);
                       wx[i] = w.x;
                       wy[i] = w.y;
                     });
  // Traces read the winds of other cells, so this pass needs the first one finished.
  queue.parallel_for(height->range, [=, surface = height->data, wx = wind_x->data, wy = wind_y->data,
                                     shelter = exposure->data](sycl::item<2> cell) {
    const std::uint32_t x = column_of(cell);
    const std::uint32_t y = row_of(cell);
    const float rise = upwind_rise(x, y, extent, surface, wx, wy);
    // A rise of 0.185 k stays q = 0.185 k and gives (0.1 k - 0.185 k) / 0.17 k + 1 = 0.5.
    shelter[offset_of(x, y, extent)] = exposure_of(rise, cell_height_scale);
  });
}

}  // namespace arrakis

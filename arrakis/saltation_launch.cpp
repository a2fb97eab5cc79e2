/*
 * Submits one saltation iteration in three steps: a per-row max-reduction of lifted sand into
 * largest_term, a single task that turns it into the fixed-point scale, then a per-cell kernel
 * that saltates each cell's grain in that scale.
 */
#include "saltation_launch.hpp"

#include "saltation.hpp"

namespace arrakis {

void launch_saltation(sycl::queue& queue, const device_grid& sand, const device_grid& exposure,
                      const device_grid& wind_x, const device_grid& wind_y, float cell_height_scale,
                      std::uint32_t iteration, const sand_delta_grid& sand_delta) {
  const grid_extent extent = extent_of(sand);
  float* const largest = sand_delta.largest_term->data;
  kernels::fixed_point_scale* const scale = sand_delta.scale->data;
  queue.submit([&](sycl::handler& cgh) {
    // One work-item per row; initialize_to_identity keeps any earlier value in largest_term out of
    // the maximum.
    cgh.parallel_for(
        sycl::range<1>(extent.height),
        sycl::reduction(largest, sycl::maximum<float>(), sycl::property::reduction::initialize_to_identity{}),
        [=, sand = sand->data, exposure = exposure->data](sycl::id<1> row, auto& lift) {
          const std::size_t start = offset_of(0, static_cast<std::uint32_t>(row[0]), extent);
          lift.combine(largest_lift_of_row(sand + start, exposure + start, extent.width, cell_height_scale));
        });
  });
  queue.single_task([=] { *scale = saltation_scale(*largest, extent); });
  const saltation_grids grids{sand->data, exposure->data, wind_x->data, wind_y->data, sand_delta.units->data};
  // Each grain reads *scale on the device, so this kernel must run after the single task that
  // writes it.
  queue.parallel_for(sand->range, [=](sycl::item<2> cell) {
    saltate(column_of(cell), row_of(cell), iteration, extent, cell_height_scale, *scale, grids);
  });
}

}  // namespace arrakis

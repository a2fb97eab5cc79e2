#include "saltation_launch.hpp"

#include "saltation.hpp"

namespace arrakis {

void launch_saltation(sycl::queue& queue, const device_grid& sand, const device_grid& exposure,
                      const device_grid& wind_x, const device_grid& wind_y, float cell_height_scale,
                      std::uint32_t iteration, const device_grid& sand_delta) {
  const grid_extent extent = extent_of(sand);
  const saltation_grids grids{sand->data, exposure->data, wind_x->data, wind_y->data, sand_delta->data};
  queue.parallel_for(sand->range, [=](sycl::item<2> cell) {
    saltate(column_of(cell), row_of(cell), iteration, extent, cell_height_scale, grids);
  });
}

}  // namespace arrakis

#include "sand_delta_launch.hpp"

#include "sand_delta.hpp"

namespace arrakis {

void launch_apply_sand_delta(sycl::queue& queue, const device_grid& sand, const device_grid& sand_delta,
                             const device_grid& height, const device_grid& bedrock) {
  const grid_extent extent = extent_of(sand);
  queue.parallel_for(sand->range, [=, sand = sand->data, delta = sand_delta->data, surface = height->data,
                                   ground = bedrock->data](sycl::item<2> cell) {
    apply_sand_delta_at(offset_of(column_of(cell), row_of(cell), extent), sand, delta, surface, ground);
  });
}

}  // namespace arrakis

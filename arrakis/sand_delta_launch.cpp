/*
 * Allocates the fixed-point change grid with its one-element largest-term and scale cells. It also
 * applies the change to sand and height per cell, reading the scale that a mover left on the
 * device.
 */
#include "sand_delta_launch.hpp"

#include "sand_delta.hpp"

namespace arrakis {

sand_delta_grid::sand_delta_grid(sycl::range<2> size, sycl::queue& queue)
    : units(size, queue), largest_term(1, queue), scale(1, queue) {
  queue.fill(units->data, std::int64_t{0}, size.size());
}

void launch_apply_sand_delta(sycl::queue& queue, const device_grid& sand, const sand_delta_grid& sand_delta,
                             const device_grid& height, const device_grid& bedrock) {
  const grid_extent extent = extent_of(sand);
  queue.parallel_for(sand->range, [=, sand = sand->data, delta = sand_delta.units->data, surface = height->data,
                                   ground = bedrock->data, scale = sand_delta.scale->data](sycl::item<2> cell) {
    // Each cell also clears its own units, ready for the next mover.
    apply_sand_delta_at(offset_of(column_of(cell), row_of(cell), extent), sand, delta, surface, ground, *scale);
  });
}

}  // namespace arrakis

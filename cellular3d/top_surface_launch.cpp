/*
 * Maps a two-dimensional range of row-span by column-span indices onto top_surface_block, one
 * block per work-item, with the lattice and grids structs captured by value.
 */
#include "top_surface_launch.hpp"

namespace cellular3d {

void launch_top_surface(sycl::queue& queue, const surface_lattice& lattice, const surface_grids& grids,
                        const pixel_span* row_spans, std::size_t row_span_count, const pixel_span* column_spans,
                        std::size_t column_span_count) {
  queue.parallel_for(sycl::range<2>(row_span_count, column_span_count), [=](sycl::item<2> block) {
    top_surface_block(lattice, grids, row_spans[block[0]], column_spans[block[1]]);
  });
}

}  // namespace cellular3d

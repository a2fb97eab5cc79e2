/*
 * Runs the lighting pyramid's two kernels on the caller's queue without waiting. The upsampling
 * kernel gives each work item one fine row and writes that row of both fine grids. The merge
 * kernel gives each work item one root row and rewrites that row's occlusion in place through
 * merge_row. Both read and write the buffers through raw pointers from pointer_of, so every grid
 * is indexed row-major by hand. coarse_grid pairs such a pointer with its column count so the
 * resampling helpers can read it by (row, column).
 */
#include "pyramid_launch.hpp"

#include <cstddef>
#include <cstdint>

#include "kernels/accessor_pointer.hpp"
#include "resampling/upsample.hpp"

namespace lighting {
namespace {

using kernels::pointer_of;
using resampling::coarse_taps;

// A row-major coarse grid, read by (row, column).
struct coarse_grid {
  const float* cells;
  std::size_t columns;

  // There is no bounds check here, so the taps that for_each_fine_cell_in_row hands out must stay
  // inside the coarse range.
  float operator()(std::size_t row, std::size_t column) const { return cells[row * columns + column]; }
};

// The upsampled value: (3 (r + k) + (9 c + d)) / 16, both sums fused.
float upsampled(const coarse_grid& coarse, const coarse_taps& taps) {
  // The fused rounding variant is used here; the sun exposure upsampling uses the separate one
  // instead.
  return resampling::upsample_sum<resampling::upsample_rounding::fused>(coarse, taps) *
         resampling::upsample_normalisation;
}

// Fine row y, columns wide, of the coarse grid upsampled. One grid per loop, so that the loop vectorises.
[[gnu::always_inline]] inline void upsample_row(const coarse_grid& coarse, sycl::range<2> coarse_range, std::size_t y,
                                                std::size_t columns, float* fine_row) {
  // The helper gets the fine row y, the fine column count and the coarse row and column counts,
  // and calls the lambda with each column x and its coarse taps.
  resampling::for_each_fine_cell_in_row(
      y, columns, coarse_range[0],
      coarse_range[1], [&](std::size_t x, const coarse_taps& taps) __attribute__((always_inline)) {
        fine_row[x] = upsampled(coarse, taps);
      });
}

}  // namespace

void upsample_base_and_occlusion(sycl::buffer<float, 2>& coarse_base_heights, sycl::buffer<float, 2>& coarse_occlusion,
                                 sycl::buffer<float, 2>& fine_base_heights, sycl::buffer<float, 2>& fine_occlusion,
                                 sycl::queue& queue) {
  queue.submit([&](sycl::handler& cgh) {
    const sycl::accessor coarse_base{coarse_base_heights, cgh, sycl::read_only};
    const sycl::accessor coarse_open{coarse_occlusion, cgh, sycl::read_only};
    const sycl::accessor fine_base{fine_base_heights, cgh, sycl::write_only, sycl::no_init};
    const sycl::accessor fine_open{fine_occlusion, cgh, sycl::write_only, sycl::no_init};
    // One coarse range, taken from the base heights, serves both coarse grids, and one fine range
    // serves both fine grids, so each pair must share its range.
    const sycl::range<2> coarse_range = coarse_base_heights.get_range();
    const sycl::range<2> fine_range = fine_base_heights.get_range();
    const coarse_grid base{pointer_of(coarse_base), coarse_range[1]};
    const coarse_grid open{pointer_of(coarse_open), coarse_range[1]};
    const std::size_t columns = fine_range[1];
    // Each work item writes only its own fine row of each grid, so no two items write the same
    // cell.
    cgh.parallel_for(sycl::range<1>(fine_range[0]),
                     [=, base_out = pointer_of(fine_base), open_out = pointer_of(fine_open)](sycl::id<1> row) {
                       // This is the row's offset into both fine grids, which share the column
                       // count.
                       const std::size_t first = row[0] * columns;
                       upsample_row(base, coarse_range, row[0], columns, base_out + first);
                       upsample_row(open, coarse_range, row[0], columns, open_out + first);
                     });
  });
}

void merge_into_root(const merge_gains& gains, sycl::buffer<float, 2>& heights, sycl::buffer<float, 2>& base_heights,
                     sycl::buffer<float, 2>& normal_z, sycl::buffer<float, 2>& occlusion, sycl::queue& queue) {
  const sycl::range<2> range = heights.get_range();
  // The counts are converted to signed values because merge_row takes std::int64_t rows and
  // columns.
  const auto rows = static_cast<std::int64_t>(range[0]);
  const auto columns = static_cast<std::int64_t>(range[1]);
  queue.submit([&](sycl::handler& cgh) {
    const sycl::accessor height{heights, cgh, sycl::read_only};
    const sycl::accessor base{base_heights, cgh, sycl::read_only};
    const sycl::accessor slope{normal_z, cgh, sycl::read_only};
    // The accessor is read_write because each cell's upsampled occlusion is read and its merged
    // value is written back to the same cell; neighbours are read only from heights, so the rows
    // do not race.
    const sycl::accessor open{occlusion, cgh, sycl::read_write};
    cgh.parallel_for(sycl::range<1>(range[0]), [=](sycl::id<1> id) {
      const merge_grids grids{pointer_of(height), pointer_of(base), pointer_of(slope), pointer_of(open)};
      merge_row(grids, static_cast<std::int64_t>(id[0]), rows, columns, gains);
    });
  });
}

}  // namespace lighting

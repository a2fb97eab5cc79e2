/*
 * Four device kernels over row-major float grids build and collapse a pyramid of levels.
 * launch_halved_heights makes a coarse grid of 2 x 2 fine means. launch_level_detail keeps what
 * upsampling the coarse grid loses, and launch_level_takeover moves a grid into a new level while
 * clearing the others. launch_reconstruct upsamples coarse a, b and c and merges them with that
 * detail through merge_cell. Each kernel is submitted without waiting.
 */
#include "pyramid_kernels.hpp"

#include <cstddef>

#include "resampling/upsample.hpp"

namespace arrakis {

namespace {

// Every upsample here uses this one rounding, so the detail taken out matches what reconstruction
// upsamples back in.
constexpr auto rounding = resampling::upsample_rounding::centre_first;

// Cell (row, column) of a row-major grid columns wide.
struct grid_view {
  const float* data;
  std::size_t columns;
  // columns is the row stride; row and column are not checked against the grid.
  float operator()(std::size_t row, std::size_t column) const { return data[row * columns + column]; }
};

float upsample_sum(const float* coarse, sycl::range<2> coarse_size, const resampling::coarse_taps& taps) {
  return resampling::upsample_sum<rounding>(grid_view{coarse, coarse_size[1]}, taps);
}

}  // namespace

void launch_halved_heights(sycl::queue& queue, sycl::range<2> fine_size, const float* fine, sycl::range<2> coarse_size,
                           float* coarse) {
  const std::size_t fine_rows = fine_size[0], fine_columns = fine_size[1], columns = coarse_size[1];
  queue.parallel_for(coarse_size, [=](sycl::id<2> id) {
    const std::size_t y0 = 2 * id[0], x0 = 2 * id[1];
    // An odd fine size clamps the second row or column: fine 5 x 5 gives coarse 3 x 3, and coarse
    // (2, 2) averages four copies of fine (4, 4).
    const std::size_t y1 = y0 + 1 < fine_rows ? y0 + 1 : y0, x1 = x0 + 1 < fine_columns ? x0 + 1 : x0;
    const grid_view cells{fine, fine_columns};
    // The parentheses fix the order of the float additions.
    coarse[id[0] * columns + id[1]] = (((cells(y0, x0) + cells(y0, x1)) + cells(y1, x0)) + cells(y1, x1)) * 0.25f;
  });
}

void launch_level_detail(sycl::queue& queue, sycl::range<2> fine_size, float* detail, const float* fine,
                         const float* coarse, sycl::range<2> coarse_size, float* cleared) {
  const std::size_t width = fine_size[1];
  queue.parallel_for(fine_size, [=](sycl::id<2> id) {
    const std::size_t i = id[0] * width + id[1];
    const resampling::coarse_taps taps(id[0], id[1], coarse_size[0], coarse_size[1]);
    detail[i] = fine[i] - upsample_sum(coarse, coarse_size, taps) * resampling::upsample_normalisation;
    cleared[i] = 0.0f;
  });
}

void launch_level_takeover(sycl::queue& queue, sycl::range<2> size, float* target, float* source, float* cleared_1,
                           float* cleared_2, float* cleared_3) {
  const std::size_t width = size[1];
  queue.parallel_for(size, [=](sycl::id<2> id) {
    const std::size_t i = id[0] * width + id[1];
    target[i] = source[i];
    source[i] = 0.0f;
    cleared_1[i] = 0.0f;
    cleared_2[i] = 0.0f;
    cleared_3[i] = 0.0f;
  });
}

void launch_reconstruct(sycl::queue& queue, sycl::range<2> fine_size, sycl::range<2> coarse_size,
                        const reconstruct_grids& grids, float limit) {
  const std::size_t width = fine_size[1];
  queue.parallel_for(fine_size, [=](sycl::id<2> id) {
    const std::size_t i = id[0] * width + id[1];
    const resampling::coarse_taps taps(id[0], id[1], coarse_size[0], coarse_size[1]);
    const float a = upsample_sum(grids.a, coarse_size, taps) * resampling::upsample_normalisation;
    const float c = upsample_sum(grids.c, coarse_size, taps) * resampling::upsample_normalisation;
    // b goes in as the raw upsample sum, because merge_cell needs it unnormalised for its limit
    // test and normalises it itself for fine_b.
    const merged_cell merged = merge_cell(a, upsample_sum(grids.b, coarse_size, taps), c, grids.detail[i], limit);
    grids.fine_c[i] = merged.c;
    grids.fine_a[i] = merged.a;
    grids.fine_b[i] = merged.b;
  });
}

}  // namespace arrakis

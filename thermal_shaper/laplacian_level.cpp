/*
 * Builds and collapses the levels of a Laplacian pyramid on the device. create_subsequent_level
 * halves a level's heights and mask into a new coarser level, writes this level's detail as its
 * heights minus the upsampled coarse heights, and links the new level back through parent.
 * reconstruct_previous_level reverses that step, rebuilding the parent's heights from the parent's
 * detail and this level's upsampled heights. Both share upsampling_row, submit one row-parallel
 * kernel and do not wait for it.
 */
#include "laplacian_level.hpp"

#include <cstddef>
#include <utility>

#include "resampling/magic_kernel.hpp"
#include "resampling/upsample.hpp"

namespace thermal_shaper {

namespace {

// For every cell x of the fine row y (columns wide): out[x] = combine(in[x], the coarse grid (rows x columns,
// row-major) upsampled at the cell). A work-item per row: the three grids never overlap, and saying so lets the
// loop vectorise with gathered reads of the coarse grid.
template <typename Combine>
void upsampling_row(const float* __restrict in, const float* __restrict coarse, float* __restrict out, std::int32_t y,
                    std::int32_t columns, std::int32_t coarse_rows, std::int32_t coarse_columns,
                    const Combine& combine) {
  // Takes the taps' size_t indices back to 32-bit before indexing; the grids are refused at 2^31
  // cells or more, so the product fits.
  const auto at = [=](std::size_t row, std::size_t column) {
    return coarse[static_cast<std::int32_t>(row) * coarse_columns + static_cast<std::int32_t>(column)];
  };
  for (std::int32_t x = 0; x < columns; ++x) {
    // The taps depend only on the fine cell's position and the coarse grid's size, so the same
    // fine cell always reads the same coarse cells on the way down and on the way up.
    const resampling::coarse_taps taps(static_cast<std::size_t>(y), static_cast<std::size_t>(x),
                                       static_cast<std::size_t>(coarse_rows), static_cast<std::size_t>(coarse_columns));
    const float upsampled = resampling::upsample_sum<resampling::upsample_rounding::separate>(at, taps) *
                            resampling::upsample_normalisation;
    // in and out share the fine grid's row-major layout, so one index serves both.
    const std::int32_t i = y * columns + x;
    out[i] = combine(in[i], upsampled);
  }
}

}  // namespace

// width and height read heights_ before it is moved, and detail reads the member heights. This
// works only because the members are declared in the order width, height, heights, detail.
LaplacianLevel::LaplacianLevel(usm_ptr<float, 2> heights_, usm_ptr<float, 2> mask_, LaplacianLevel* parent_)
    : width(static_cast<std::int32_t>(heights_->range[1])),
      height(static_cast<std::int32_t>(heights_->range[0])),
      parent(parent_),
      heights(std::move(heights_)),
      detail(heights->range, heights->queue),
      mask(std::move(mask_)) {}

std::unique_ptr<LaplacianLevel> LaplacianLevel::create_subsequent_level() {
  usm_ptr<float, 2> coarse_heights = resampling::make_downsampled_magic(heights);
  usm_ptr<float, 2> coarse_mask = resampling::make_downsampled_magic(mask);
  const std::int32_t columns = width;
  const std::int32_t coarse_rows = static_cast<std::int32_t>(coarse_heights->range[0]);
  const std::int32_t coarse_columns = static_cast<std::int32_t>(coarse_heights->range[1]);
  // One work-item per fine row, capturing raw device pointers rather than the usm_ptr handles.
  queue().parallel_for(sycl::range<1>(heights->range[0]), [=, detail = detail->data, fine = heights->data,
                                                           coarse = coarse_heights->data](sycl::id<1> row) {
    upsampling_row(fine, coarse, detail, static_cast<std::int32_t>(row[0]), columns, coarse_rows, coarse_columns,
                   [](float height, float upsampled) { return height - upsampled; });
  });
  // The coarser level keeps a raw pointer to this level, so this level must outlive it.
  auto coarser = std::make_unique<LaplacianLevel>(std::move(coarse_heights), std::move(coarse_mask), this);
  // Walks up the parent chain. If the root builds L1 and L1 then builds L2, levels_below ends at 2
  // for the root, 1 for L1 and 0 for L2.
  for (LaplacianLevel* level = this; level != nullptr; level = level->parent) ++level->levels_below;
  return coarser;
}

void LaplacianLevel::reconstruct_previous_level(const Parameters& params) {
  // This level is the coarse grid here. The parent must exist and its detail must already have
  // been written by its create_subsequent_level.
  const std::int32_t parent_columns = parent->width;
  const std::int32_t rows = height;
  const std::int32_t columns = width;
  const float gain = params.detail_gain;
  queue().parallel_for(
      sycl::range<1>(parent->heights->range[0]),
      [=, detail = parent->detail->data, coarse = heights->data, fine = parent->heights->data](sycl::id<1> row) {
        // With a gain of 1 this undoes the detail split up to float rounding. The parent's heights
        // are overwritten.
        upsampling_row(detail, coarse, fine, static_cast<std::int32_t>(row[0]), parent_columns, rows, columns,
                       [gain](float detail_height, float upsampled) { return gain * detail_height + upsampled; });
      });
}

}  // namespace thermal_shaper

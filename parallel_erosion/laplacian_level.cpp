/*
 * Builds and merges the levels of a Laplacian pyramid. The root constructor wraps the caller's
 * grids. The coarser-level constructor halves a finer level's size, downsamples its heights and
 * spawn density, and writes the finer level's detail as its heights minus the upsampled coarse
 * heights. Both constructors clear the work grids through init. After the coarser level is eroded,
 * reconstruct_previous_level overwrites the finer heights, deposition and erosion from the
 * upsampled coarse grids and that detail. Any change to the finer heights made between building
 * the coarser level and the merge is therefore replaced.
 */
#include "laplacian_level.hpp"

#include "reconstruction.hpp"
#include "resampling/magic_kernel.hpp"
#include "resampling/upsample.hpp"

namespace parallel_erosion {

namespace {

// The detail kernel and the merge use one rounding mode, so both upsample the same way.
constexpr auto rounding = resampling::upsample_rounding::fused;

// Odd sizes round down: 5 x 7 becomes 2 x 3.
sycl::range<2> halved(sycl::range<2> range) { return {range[0] / 2, range[1] / 2}; }

}  // namespace

LaplacianLevel::LaplacianLevel(sycl::buffer<float, 2>& heights_, sycl::buffer<float, 2>& flow_,
                               sycl::buffer<float, 2>& deposition_, sycl::buffer<float, 2>& erosion_,
                               sycl::buffer<float, 2>& spawn_density_, sycl::buffer<float, 2>& shape_mask_,
                               sycl::buffer<float, 2>& shape_mask_next_, sycl::queue* queue_)
    : queue(queue_),
      range(heights_.get_range()),
      finer(nullptr),
      heights(heights_),
      flow(flow_),
      shape_delta(range),
      deposition(deposition_),
      erosion(erosion_),
      detail(range),
      spare6(range),
      spare7(range),
      path_sums(range),
      path_weights(range),
      spawn_density(spawn_density_),
      shape_mask(shape_mask_),
      shape_mask_next(shape_mask_next_) {
  // This also clears the caller's flow, erosion and deposition grids.
  init_for_spawn_density();
}

LaplacianLevel::LaplacianLevel(sycl::queue& queue_, LaplacianLevel* finer_)
    : queue(&queue_),
      range(halved(finer_->range)),
      finer(finer_),
      heights(resampling::make_downsampled_magic(finer_->heights, queue_)),
      flow(range),
      shape_delta(range),
      deposition(range),
      erosion(range),
      detail(range),
      spare6(range),
      spare7(range),
      path_sums(range),
      path_weights(range),
      spawn_density(resampling::make_downsampled_magic(finer_->spawn_density, queue_)),
      shape_mask(range),
      shape_mask_next(range) {
  init_for_spawn_density();
  // Each finer cell gets its height minus the normalised upsampled sum of the coarse heights,
  // computed in one fused multiply-add.
  queue->submit([&](sycl::handler& cgh) {
    // no_init, because the kernel writes every finer cell.
    const sycl::accessor fine_detail{finer->detail, cgh, sycl::write_only, sycl::no_init};
    const sycl::accessor fine_heights{finer->heights, cgh, sycl::read_only};
    const sycl::accessor coarse{heights, cgh, sycl::read_only};
    const sycl::range<2> coarse_range = range;
    cgh.parallel_for(finer->range, [=](sycl::item<2> cell) {
      const std::size_t y = cell[0], x = cell[1];
      const auto read = [&](std::size_t row, std::size_t column) { return coarse[row][column]; };
      const float sum =
          resampling::upsample_sum<rounding>(read, resampling::coarse_taps(y, x, coarse_range[0], coarse_range[1]));
      fine_detail[y][x] = sycl::fma(sum, -resampling::upsample_normalisation, fine_heights[y][x]);
    });
  });
}

void LaplacianLevel::init_for_spawn_density() {
  // A one-cell spawn density counts as absent.
  if (has_spawn_density())
    init<true>();
  else
    init<false>();
}

template <bool WithSpawnDensity>
void LaplacianLevel::init() {
  queue->submit([&](sycl::handler& cgh) {
    const sycl::accessor flow_out{flow, cgh, sycl::write_only, sycl::no_init};
    const sycl::accessor erosion_out{erosion, cgh, sycl::write_only, sycl::no_init};
    const sycl::accessor deposition_out{deposition, cgh, sycl::write_only, sycl::no_init};
    const sycl::accessor delta_out{shape_delta, cgh, sycl::write_only, sycl::no_init};
    const sycl::accessor spare6_out{spare6, cgh, sycl::write_only, sycl::no_init};
    const sycl::accessor spare7_out{spare7, cgh, sycl::write_only, sycl::no_init};
    const sycl::accessor sums_out{path_sums, cgh, sycl::write_only, sycl::no_init};
    const sycl::accessor weights_out{path_weights, cgh, sycl::write_only, sycl::no_init};
    const sycl::accessor mask_out{shape_mask, cgh, sycl::write_only, sycl::no_init};
    const sycl::accessor mask_next_out{shape_mask_next, cgh, sycl::write_only, sycl::no_init};
    cgh.parallel_for(range, [=](sycl::id<2> cell) {
      flow_out[cell] = 0.0f;
      erosion_out[cell] = 0.0f;
      deposition_out[cell] = 0.0f;
      delta_out[cell] = 0.0f;
      spare6_out[cell] = 0.0f;
      spare7_out[cell] = 0.0f;
      // The path grids hold integer fixed-point values, so they are cleared to integer 0.
      sums_out[cell] = 0;
      weights_out[cell] = 0;
      // The masks are written only when there is a spawn density, since without one the root's
      // masks may be single-cell placeholders smaller than range.
      if constexpr (WithSpawnDensity) {
        mask_out[cell] = 0.0f;
        mask_next_out[cell] = 0.0f;
      }
    });
  });
}

void LaplacianLevel::reconstruct_previous_level(const Parameters& params, int /*level_index*/) {
  // A ratio from the parameters and this level's column count, passed on to merge_cell.
  const float r = cell_ratio(params, range[1]);
  queue->submit([&](sycl::handler& cgh) {
    const sycl::accessor coarse_heights{heights, cgh, sycl::read_only};
    const sycl::accessor coarse_deposition{deposition, cgh, sycl::read_only};
    const sycl::accessor coarse_erosion{erosion, cgh, sycl::read_only};
    const sycl::accessor fine_detail{finer->detail, cgh, sycl::read_only};
    // All three finer grids are rewritten in every cell, so their old contents need not be read.
    const sycl::accessor fine_heights{finer->heights, cgh, sycl::write_only, sycl::no_init};
    const sycl::accessor fine_deposition{finer->deposition, cgh, sycl::write_only, sycl::no_init};
    const sycl::accessor fine_erosion{finer->erosion, cgh, sycl::write_only, sycl::no_init};
    const sycl::range<2> coarse_range = range;
    cgh.parallel_for(finer->range, [=](sycl::item<2> cell) {
      const std::size_t y = cell[0], x = cell[1];
      // The taps are found once per cell and shared by the three upsampled grids.
      const resampling::coarse_taps taps(y, x, coarse_range[0], coarse_range[1]);
      const auto up = [&](const auto& grid) {
        const auto read = [&](std::size_t row, std::size_t column) { return grid[row][column]; };
        // Unlike in the detail kernel, the sum is rounded first and then scaled by the
        // normalisation in a separate multiply.
        return resampling::upsample_sum<rounding>(read, taps) * resampling::upsample_normalisation;
      };
      const merged_cell merged =
          merge_cell(up(coarse_heights), up(coarse_deposition), up(coarse_erosion), fine_detail[y][x], r);
      fine_heights[y][x] = merged.height;
      fine_deposition[y][x] = merged.deposition;
      fine_erosion[y][x] = merged.erosion;
    });
  });
}

}  // namespace parallel_erosion

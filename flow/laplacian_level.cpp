/*
 * Builds a Laplacian pyramid over a heightfield for pit filling. Each level downsamples its
 * heights with the magic kernel into a child level, and records per fine cell the detail lost by
 * upsampling that coarse grid. reconstruct runs on a child and rewrites its parent's heights as
 * the upsampled coarse surface plus the stored detail. It drops the detail wherever the child's
 * upsampled fill marks reach marked_share. create_subsequent_level records the detail before
 * making the child, so a child's reconstruct always finds its parent's detail. The two explicit
 * instantiations differ only in how a child clears its fill mask.
 */
#include "laplacian_level.hpp"

#include <cstddef>

#include "kernels/accessor_pointer.hpp"
#include "resampling/magic_kernel.hpp"
#include "resampling/upsample.hpp"

namespace flow {
namespace {

using resampling::coarse_taps;
using resampling::upsample_normalisation;

// Where the upsampled marks reach this much (about 0.001; one mark of 1.0 among the four taps gives at least
// 1/16), the fine cell takes the upsampled surface without its detail.
constexpr float marked_share = 0.001f;

// A row-major coarse grid, read by (row, column).
struct coarse_grid {
  const float* cells;
  // Row stride of the coarse grid; cells is a borrowed accessor pointer, read only inside the
  // kernel that captured it.
  std::size_t columns;

  float operator()(std::size_t row, std::size_t column) const { return cells[row * columns + column]; }
};

// 16 times the upsampled value of a coarse grid: fma(3, r + k, fma(9, c, d)).
float upsample_sum(const coarse_grid& coarse, const coarse_taps& taps) {
  return resampling::upsample_sum<resampling::upsample_rounding::fused>(coarse, taps);
}

}  // namespace

// Clears the mask with a handler fill command; no_init spares the runtime from loading the old
// contents.
void fill_command_clearing::clear(sycl::queue& queue, sycl::buffer<float, 2>& fill_mask) {
  queue.submit(
      [&](sycl::handler& cgh) { cgh.fill(sycl::accessor(fill_mask, cgh, sycl::write_only, sycl::no_init), 0.0f); });
}

// Clears with a per-cell kernel instead, through a write_only accessor without no_init.
void kernel_clearing::clear(sycl::queue& queue, sycl::buffer<float, 2>& fill_mask) {
  queue.submit([&](sycl::handler& cgh) {
    const sycl::accessor marks{fill_mask, cgh, sycl::write_only};
    cgh.parallel_for(fill_mask.get_range(), [=](sycl::item<2> cell) { marks[cell] = 0.0f; });
  });
}

template <typename MaskClearing>
BasicLaplacianLevel<MaskClearing>::BasicLaplacianLevel(const sycl::buffer<float, 2>& heights, sycl::queue& queue)
    : queue(&queue), range(heights.get_range()), parent(nullptr), heights(heights), detail(range), fill_mask(range) {}

template <typename MaskClearing>
BasicLaplacianLevel<MaskClearing>::BasicLaplacianLevel(const sycl::buffer<float, 2>& heights, sycl::queue& queue,
                                                       BasicLaplacianLevel* parent)
    : BasicLaplacianLevel(heights, queue) {
  // Set after delegating, because a delegating constructor can take no other member initialisers.
  this->parent = parent;
  // Only child levels clear their mask; the root's fill_mask is left as constructed.
  MaskClearing::clear(queue, fill_mask);
}

template <typename MaskClearing>
std::unique_ptr<BasicLaplacianLevel<MaskClearing>> BasicLaplacianLevel<MaskClearing>::create_subsequent_level() {
  sycl::buffer<float, 2> coarse_heights = resampling::make_downsampled_magic(heights, *queue);
  // The detail must be recorded before the child exists, because the child's reconstruct reads it
  // as parent->detail.
  record_detail(coarse_heights);
  // The child keeps a raw pointer to this level, so this level must outlive it.
  return std::unique_ptr<BasicLaplacianLevel>(new BasicLaplacianLevel(coarse_heights, *queue, this));
}

template <typename MaskClearing>
void BasicLaplacianLevel<MaskClearing>::record_detail(sycl::buffer<float, 2>& coarse_heights) {
  queue->submit([&](sycl::handler& cgh) {
    const sycl::accessor lost{detail, cgh, sycl::write_only};
    const sycl::accessor fine{heights, cgh, sycl::read_only};
    const sycl::accessor coarse{coarse_heights, cgh, sycl::read_only};
    const sycl::range<2> coarse_range = coarse_heights.get_range();
    const coarse_grid smooth{kernels::pointer_of(coarse), coarse_range[1]};
    const std::size_t columns = range[1];
    cgh.parallel_for(sycl::range<1>(range[0]), [=, lost = kernels::pointer_of(lost),
                                                fine = kernels::pointer_of(fine)](sycl::id<1> row) {
      const std::size_t first = row[0] * columns;
      resampling::for_each_fine_cell_in_row(
          row[0], columns, coarse_range[0], coarse_range[1], [&](std::size_t j, const coarse_taps& taps) {
            // The detail is fine minus the normalised upsampled sum, in one fma. For example, a
            // sum of 152 normalises to 9.5, so a fine height of 10 leaves a detail of 0.5.
            lost[first + j] = sycl::fma(-upsample_normalisation, upsample_sum(smooth, taps), fine[first + j]);
          });
    });
  });
}

template <typename MaskClearing>
void BasicLaplacianLevel<MaskClearing>::reconstruct() {
  queue->submit([&](sycl::handler& cgh) {
    const sycl::accessor coarse_heights{heights, cgh, sycl::read_only};
    const sycl::accessor coarse_marks{fill_mask, cgh, sycl::read_only};
    const sycl::accessor fine_detail{parent->detail, cgh, sycl::read_only};
    const sycl::accessor fine_heights{parent->heights, cgh, sycl::read_write};
    const coarse_grid smooth{kernels::pointer_of(coarse_heights), range[1]};
    const coarse_grid marks{kernels::pointer_of(coarse_marks), range[1]};
    const sycl::range<2> coarse_range = range;
    const std::size_t columns = parent->range[1];
    cgh.parallel_for(sycl::range<1>(parent->range[0]), [=, lost = kernels::pointer_of(fine_detail),
                                                        merged = kernels::pointer_of(fine_heights)](sycl::id<1> row) {
      const std::size_t first = row[0] * columns;
      resampling::for_each_fine_cell_in_row(
          row[0], columns, coarse_range[0], coarse_range[1], [&](std::size_t j, const coarse_taps& taps) {
            const float fine_detail = lost[first + j];
            // Fine cells near marked coarse cells drop their detail, so fills made on the coarse
            // level are not undone. -0.0 is the addend because fma(a, b, -0.0) returns the product
            // unchanged, even a -0 product.
            const float keep = upsample_sum(marks, taps) * upsample_normalisation < marked_share ? fine_detail : -0.0f;
            // Writes the parent's heights in place, one row per work item, reading this level's
            // heights and marks with the same taps.
            merged[first + j] = sycl::fma(upsample_normalisation, upsample_sum(smooth, taps), keep);
          });
    });
  });
}

// Explicit instantiations let the template definitions in this file serve both clearing policies.
template class BasicLaplacianLevel<fill_command_clearing>;
template class BasicLaplacianLevel<kernel_clearing>;

}  // namespace flow

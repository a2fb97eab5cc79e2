/*
 * Builds and unwinds a pyramid of terrain levels. Going coarser, a level downsamples its heights
 * (and its masks when in use), keeps as detail what the upsampled coarse heights miss, and hands
 * the coarse grids to a new level with zeroed layers that points back to it. Going finer, the
 * coarse level upsamples its heights, loose layer and erosion into its parent's grids and returns
 * the detail according to how deep the layer lies.
 */
#include "laplacian_level.hpp"

#include <cstdint>
#include <utility>

#include "resampling/magic_kernel.hpp"
#include "resampling/upsample.hpp"

namespace thermal {
namespace {

using resampling::coarse_taps;
using resampling::upsample_normalisation;

// 16 times the upsampled value of a coarse grid: (9 c + d) + 3 (r + k), each step rounded on its own.
template <typename Accessor>
float upsample_sum(const Accessor& coarse, const coarse_taps& taps) {
  return resampling::upsample_sum<resampling::upsample_rounding::separate>(
      [&](std::size_t row, std::size_t column) { return coarse[sycl::id<2>(row, column)]; }, taps);
}

}  // namespace

// The finest level: it takes over the given grids, has no parent and allocates its other grids at
// the heights' size; clear_layers then zeroes the moved-in sediment and erosion.
LaplacianLevel::LaplacianLevel(sycl::buffer<float, 2>&& heights, sycl::buffer<float, 2>&& sediment,
                               sycl::buffer<float, 2>&& erosion, sycl::buffer<float, 2>&& erosion_mask,
                               sycl::buffer<float, 2>&& sediment_mask, sycl::queue& queue)
    : queue(&queue),
      range(heights.get_range()),
      parent(nullptr),
      heights(std::move(heights)),
      sediment(std::move(sediment)),
      erosion(std::move(erosion)),
      heights_next(range),
      sediment_next(range),
      descent(range),
      detail(range),
      erosion_mask(std::move(erosion_mask)),
      sediment_mask(std::move(sediment_mask)) {
  clear_layers();
}

// A coarser level: the buffer handles are copied, so it shares the downsampled grids, and parent
// is the level whose detail it will restore.
LaplacianLevel::LaplacianLevel(const sycl::buffer<float, 2>& heights, const sycl::buffer<float, 2>& erosion_mask,
                               const sycl::buffer<float, 2>& sediment_mask, sycl::queue& queue, LaplacianLevel* parent)
    : queue(&queue),
      range(heights.get_range()),
      parent(parent),
      heights(heights),
      sediment(range),
      erosion(range),
      heights_next(range),
      sediment_next(range),
      descent(range),
      detail(range),
      erosion_mask(erosion_mask),
      sediment_mask(sediment_mask) {
  clear_layers();
}

void LaplacianLevel::clear_layers() {
  queue->submit([&](sycl::handler& cgh) {
    const sycl::accessor loose{sediment, cgh, sycl::write_only, sycl::no_init};
    const sycl::accessor eroded{erosion, cgh, sycl::write_only, sycl::no_init};
    cgh.parallel_for(range, [=](sycl::item<2> cell) {
      loose[cell] = 0.0f;
      eroded[cell] = 0.0f;
    });
  });
}

void LaplacianLevel::record_detail(sycl::buffer<float, 2>& coarse_heights) {
  queue->submit([&](sycl::handler& cgh) {
    const sycl::accessor fine{heights, cgh, sycl::read_only};
    const sycl::accessor coarse{coarse_heights, cgh, sycl::read_only};
    const sycl::accessor lost{detail, cgh, sycl::write_only, sycl::no_init};
    const sycl::range<2> coarse_range = coarse_heights.get_range();
    cgh.parallel_for(range, [=](sycl::item<2> cell) {
      const coarse_taps taps(cell[0], cell[1], coarse_range[0], coarse_range[1]);
      // The fma subtracts the normalised upsampled value with one rounding, so the detail is fine
      // minus upsampled coarse.
      lost[cell] = sycl::fma(upsample_sum(coarse, taps), -upsample_normalisation, fine[cell]);
    });
  });
}

std::unique_ptr<LaplacianLevel> LaplacianLevel::create_subsequent_level(const Parameters& params) {
  sycl::buffer<float, 2> coarse_heights = resampling::make_downsampled_magic(heights, *queue);
  // A mask not in use is passed on unchanged, so a one-cell placeholder stays one cell on every
  // coarser level.
  const sycl::buffer<float, 2> coarse_erosion_mask =
      params.use_erosion_mask ? resampling::make_downsampled_magic(erosion_mask, *queue) : erosion_mask;
  const sycl::buffer<float, 2> coarse_sediment_mask =
      params.use_sediment_mask ? resampling::make_downsampled_magic(sediment_mask, *queue) : sediment_mask;
  // The detail is taken from the coarse heights as downsampling leaves them, before the new level
  // exists to change them.
  record_detail(coarse_heights);
  // The new level keeps a plain pointer to this one, which must outlive its
  // reconstruct_previous_level call.
  return std::unique_ptr<LaplacianLevel>(
      new LaplacianLevel(coarse_heights, coarse_erosion_mask, coarse_sediment_mask, *queue, this));
}

void LaplacianLevel::reconstruct_previous_level(const Parameters& params) {
  // Runs on the coarser level and needs a non-null parent, so never on the finest one; scale
  // follows this level's column count.
  const float scale = cell_scale(params, static_cast<std::int32_t>(range[1]));
  const float removal = params.sediment_removal;
  const bool mask_active = params.use_sediment_mask && parent->sediment_mask.size() != 1;
  queue->submit([&](sycl::handler& cgh) {
    const sycl::accessor coarse_heights{heights, cgh, sycl::read_only};
    const sycl::accessor coarse_sediment{sediment, cgh, sycl::read_only};
    const sycl::accessor coarse_erosion{erosion, cgh, sycl::read_only};
    const sycl::accessor coarse_mask{sediment_mask, cgh, sycl::read_only};
    const sycl::accessor fine_detail{parent->detail, cgh, sycl::read_only};
    const sycl::accessor fine_mask{parent->sediment_mask, cgh, sycl::read_only};
    const sycl::accessor fine_heights{parent->heights, cgh, sycl::write_only, sycl::no_init};
    const sycl::accessor fine_sediment{parent->sediment, cgh, sycl::write_only, sycl::no_init};
    const sycl::accessor fine_erosion{parent->erosion, cgh, sycl::write_only, sycl::no_init};
    const sycl::range<2> coarse_range = range;
    cgh.parallel_for(parent->range, [=](sycl::item<2> cell) {
      const coarse_taps taps(cell[0], cell[1], coarse_range[0], coarse_range[1]);
      const float smooth = upsample_sum(coarse_heights, taps) * upsample_normalisation;
      const float loose = upsample_sum(coarse_sediment, taps) * upsample_normalisation;
      const float eroded = upsample_sum(coarse_erosion, taps);  // 16 times the upsampled erosion
      const float lost = fine_detail[cell];
      float h, s;
      if (loose <= 0.0f) {  // no layer: the detail comes back whole
        h = smooth + lost;
        s = loose;
      } else if (loose - lost > 0.0f) {  // the layer buries the detail
        h = smooth;
        // Loose 0.5 over a detail of 0.2: the height stays smooth and 0.3 of the layer remains.
        s = loose - lost;
      } else {  // the detail protrudes; the more the coarse level eroded, the less of it comes back
        // eroded * 0.125 is twice the upsampled erosion; while that stays at or below scale the
        // whole protrusion returns. With scale 1 and upsampled erosion 2 the sum is 32, kept is
        // 1/4, and a detail of 0.5 under a layer of 0.2 raises h by 0.075.
        const float kept = sycl::fmin(scale / sycl::fmax(eroded * 0.125f, scale), 1.0f);
        h = sycl::fma(kept, lost - loose, smooth);
        s = 0.0f;
      }
      // Where the mask rises above its coarser version, that share of the layer is removed.
      const float rise =
          mask_active ? fine_mask[cell] - upsample_sum(coarse_mask, taps) * upsample_normalisation : 0.0f;
      const float positive_rise = sycl::fmax(rise, 0.0f);
      // A rise of 0.25 gives a weight of half the removal; from 0.5 up the weight is the removal
      // itself, taken from both height and layer.
      const float weight = sycl::fmin(positive_rise + positive_rise, 1.0f) * removal;
      const float removed = weight > 0.0f && s > 0.0f ? weight * s : 0.0f;
      fine_heights[cell] = h - removed;
      fine_sediment[cell] = s - removed;
      // Erosion is stored normalised, whereas the protrusion branch above used the 16-fold sum.
      fine_erosion[cell] = eroded * upsample_normalisation;
    });
  });
}

}  // namespace thermal

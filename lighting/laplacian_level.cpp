/*
 * Builds the levels of the ambient-occlusion pyramid and carries each coarser level's results back
 * into its parent. The root is built from outside; each deeper level comes from
 * create_subsequent_level, which links it to the level it was made from. reconstruct runs on a
 * level whose occlusion and base heights are final and writes into its parent's, so the walk goes
 * from the coarsest level to the root.
 */
#include "laplacian_level.hpp"

#include "pyramid_launch.hpp"
#include "pyramid_merge.hpp"
#include "resampling/magic_kernel.hpp"

namespace lighting {

LaplacianLevel::LaplacianLevel(const sycl::buffer<float, 2>& heights, const sycl::buffer<float, 2>& occlusion,
                               const sycl::buffer<float, 2>& normal_z, sycl::queue& queue)
    : LaplacianLevel(heights, occlusion, normal_z, queue, nullptr) {}

// base_heights is built from range, which the field order initialises before it.
LaplacianLevel::LaplacianLevel(const sycl::buffer<float, 2>& heights, const sycl::buffer<float, 2>& occlusion,
                               const sycl::buffer<float, 2>& normal_z, sycl::queue& queue, LaplacianLevel* parent)
    : queue(&queue),
      range(heights.get_range()),
      parent(parent),
      heights(heights),
      base_heights(range),
      normal_z(normal_z),
      occlusion(occlusion) {}

std::unique_ptr<LaplacianLevel> LaplacianLevel::create_subsequent_level() {
  const sycl::buffer<float, 2> coarse_heights = resampling::make_downsampled_magic(heights, *queue);
  // The occlusion takes the coarse heights' range: half this level's, or the single cell a one-cell level keeps.
  const sycl::buffer<float, 2> coarse_occlusion(coarse_heights.get_range());
  // One cell is enough, since normal_z is read only at the root.
  const sycl::buffer<float, 2> placeholder(sycl::range<2>(1, 1));
  return std::unique_ptr<LaplacianLevel>(
      new LaplacianLevel(coarse_heights, coarse_occlusion, placeholder, *queue, this));
}

void LaplacianLevel::reconstruct(const Parameters& params) {
  upsample_base_and_occlusion(base_heights, occlusion, parent->base_heights, parent->occlusion, *queue);
  // The merge reads the root's heights, normal_z and the base heights and occlusion just upsampled
  // into it, so it runs after the upsampling on the same queue.
  if (parent->parent != nullptr) return;  // only the last step of the walk up, into the root, merges
  const merge_gains gains = merge_gains_of(params, range[1],
                                           pyramid_levels_built(params, static_cast<std::int64_t>(parent->range[0]),
                                                                static_cast<std::int64_t>(parent->range[1])));
  merge_into_root(gains, parent->heights, parent->base_heights, parent->normal_z, parent->occlusion, *queue);
}

}  // namespace lighting

// The lighting pyramid's two kernels: a coarser level's base heights and occlusion carried up into its parent,
// and the merge into the root's occlusion.
#pragma once

#include <sycl/sycl.hpp>

#include "pyramid_merge.hpp"

namespace lighting {

// Submits, without waiting, one kernel over the fine grids that writes every cell of both (their previous
// contents discarded): the 9-3-3-1 upsampling of the coarse base heights and of the coarse occlusion. The two
// coarse grids have one range, the two fine grids another whose sides are twice the coarse ones or one more.
void upsample_base_and_occlusion(sycl::buffer<float, 2>& coarse_base_heights, sycl::buffer<float, 2>& coarse_occlusion,
                                 sycl::buffer<float, 2>& fine_base_heights, sycl::buffer<float, 2>& fine_occlusion,
                                 sycl::queue& queue);

// Submits, without waiting, one kernel that merges every cell of the root's occlusion in place; the four grids
// have one range.
void merge_into_root(const merge_gains& gains, sycl::buffer<float, 2>& heights, sycl::buffer<float, 2>& base_heights,
                     sycl::buffer<float, 2>& normal_z, sycl::buffer<float, 2>& occlusion, sycl::queue& queue);

}  // namespace lighting

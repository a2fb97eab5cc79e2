// One level of the pit-filling pyramid: the heights at one resolution, what they lose when halved, and the marks
// of the cells that pit filling raised or held. A coarser level is filled, then merged back into its parent:
// where the merged region carries marks, the parent's own detail is dropped, so a filled pit returns as the
// smooth upsampled surface of the coarser level.
#pragma once

#include <memory>

#include <sycl/sycl.hpp>

namespace flow {

// How a new coarser level clears its fill mask to 0.0. Both give the same grid.
struct fill_command_clearing {  // the handler's fill, through a write accessor that discards the old contents
  static void clear(sycl::queue& queue, sycl::buffer<float, 2>& fill_mask);
};
struct kernel_clearing {  // a kernel writing every cell, through a write accessor that keeps them
  static void clear(sycl::queue& queue, sycl::buffer<float, 2>& fill_mask);
};

template <typename MaskClearing>
class BasicLaplacianLevel {
 public:
  // The root level: a second handle of heights, which the merge of the first coarser level rewrites. Submits
  // nothing; its detail is written when the first coarser level is made, its fill mask is never used.
  BasicLaplacianLevel(const sycl::buffer<float, 2>& heights, sycl::queue& queue);
  BasicLaplacianLevel(const BasicLaplacianLevel&) = delete;
  BasicLaplacianLevel& operator=(const BasicLaplacianLevel&) = delete;
  // Releases fill_mask, detail and heights, in this order (the reverse of the fields).
  ~BasicLaplacianLevel() = default;

  // Records this level's detail and returns the level of half the rows and columns (rounded down) made from
  // its heights, with this level as parent and a cleared fill mask. This level must have at least 2 rows and
  // 2 columns.
  std::unique_ptr<BasicLaplacianLevel> create_subsequent_level();
  // Merges this level into its parent: the upsampled heights, plus the parent's detail where none of the four
  // coarse cells that a fine cell blends carries enough of a mark. Never called on the root.
  void reconstruct();

  sycl::queue* queue;
  sycl::range<2> range;
  BasicLaplacianLevel* parent;  // the next finer level; null at the root
  sycl::buffer<float, 2> heights;
  sycl::buffer<float, 2> detail;     // heights minus the upsampled heights of the next coarser level
  sycl::buffer<float, 2> fill_mask;  // 1.0 where pit filling marked a cell, 0.0 elsewhere

 private:
  BasicLaplacianLevel(const sycl::buffer<float, 2>& heights, sycl::queue& queue, BasicLaplacianLevel* parent);

  void record_detail(sycl::buffer<float, 2>& coarse_heights);
};

using LaplacianLevel = BasicLaplacianLevel<fill_command_clearing>;

}  // namespace flow

// A level of the shaper's Laplacian pyramid: its heights, the detail band that the next coarser level cannot
// carry, and the optional per-cell mask, as device arrays on the run's queue.
#pragma once

#include <cstdint>
#include <memory>

#include <sycl/sycl.hpp>

#include "frame/usm_ptr.hpp"
#include "parameters.hpp"

namespace thermal_shaper {

class LaplacianLevel {
 public:
  // A level over its heights and mask (a null mask array: none), with a new detail grid of the same size;
  // parent is the finer level it was made from, null for the root.
  LaplacianLevel(usm_ptr<float, 2> heights, usm_ptr<float, 2> mask, LaplacianLevel* parent);

  // The level of half the rows and columns (rounded down), made by magic-kernel halving. Writes this level's
  // detail (heights minus the upsampled coarser heights) and counts the new level in levels_below of this level
  // and of every finer one. A failed allocation throws and leaves every level as it was but this detail band.
  std::unique_ptr<LaplacianLevel> create_subsequent_level();

  // Merges this level into its parent: parent heights = detail_gain x parent detail + upsampled heights.
  void reconstruct_previous_level(const Parameters& params);

  sycl::queue& queue() const { return heights->queue; }

  std::int32_t width;
  std::int32_t height;
  std::int32_t levels_below = 0;  // coarser levels hanging below this one
  LaplacianLevel* parent;
  usm_ptr<float, 2> heights;
  usm_ptr<float, 2> detail;
  usm_ptr<float, 2> mask;
};

}  // namespace thermal_shaper

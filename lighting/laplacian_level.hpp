// One level of the hybrid ambient-occlusion pyramid. The occlusion is traced on the coarsest level only; each
// level then carries its occlusion and its smoothed heights up into its parent, and the step into the root merges
// in the full-resolution heights and slopes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>

#include <sycl/sycl.hpp>

#include "parameters.hpp"
#include "resampling/pyramid_depth.hpp"

namespace lighting {

// The levels a hybrid run builds over a rows x columns grid, the root included: the record's pyramid_levels, at
// least 1 and no more than leave the coarsest level one row and one column.
inline std::int32_t pyramid_levels_built(const Parameters& params, std::int64_t rows, std::int64_t columns) {
  return std::clamp(params.pyramid_levels, 1, 1 + resampling::halvings_keeping(1, rows, columns));
}

class LaplacianLevel {
 public:
  // The root: shares the shading object's heights and occlusion and the grid of its normals' z components (all
  // of one range), and makes its base heights. Submits nothing.
  LaplacianLevel(const sycl::buffer<float, 2>& heights, const sycl::buffer<float, 2>& occlusion,
                 const sycl::buffer<float, 2>& normal_z, sycl::queue& queue);
  LaplacianLevel(const LaplacianLevel&) = delete;
  LaplacianLevel& operator=(const LaplacianLevel&) = delete;
  // Releases occlusion, normal_z, base_heights and heights, in this order (the reverse of the fields).
  ~LaplacianLevel() = default;

  // The level of half the rows and columns (rounded down) below this one: its heights are this level's heights
  // downsampled (a second handle of them when they are a single cell), its base heights and occlusion new grids
  // of its range, its normal_z a one-cell placeholder. Submits the downsampling alone.
  std::unique_ptr<LaplacianLevel> create_subsequent_level();

  // Carries this level's base heights and occlusion up into its parent's; when the parent is the root, then
  // merges the root's occlusion, with a strength that counts the levels pyramid_levels_built gives for the root.
  // Requires a parent; does not wait.
  void reconstruct(const Parameters& params);

  sycl::queue* queue;
  sycl::range<2> range;
  LaplacianLevel* parent;  // the next finer level; null at the root
  sycl::buffer<float, 2> heights;
  sycl::buffer<float, 2> base_heights;  // the coarser levels' smoothed heights, brought up to this resolution
  sycl::buffer<float, 2> normal_z;      // per cell, the vertical component of the unit normal (read at the root)
  sycl::buffer<float, 2> occlusion;     // larger is more open

 private:
  LaplacianLevel(const sycl::buffer<float, 2>& heights, const sycl::buffer<float, 2>& occlusion,
                 const sycl::buffer<float, 2>& normal_z, sycl::queue& queue, LaplacianLevel* parent);
};

}  // namespace lighting

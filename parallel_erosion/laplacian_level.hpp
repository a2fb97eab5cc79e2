// One level of the particle erosion's Laplacian pyramid: the level's heights, its work grids and the detail band
// that the next coarser level cannot carry.
#pragma once

#include <cstdint>

#include <sycl/sycl.hpp>

#include "parameters.hpp"

namespace parallel_erosion {

class ParallelErosion;

class LaplacianLevel {
 public:
  // The finest level, over the given grids (the caller's at the root). shape_mask and shape_mask_next may be
  // one-cell placeholders when spawn_density is one.
  LaplacianLevel(sycl::buffer<float, 2>& heights, sycl::buffer<float, 2>& flow, sycl::buffer<float, 2>& deposition,
                 sycl::buffer<float, 2>& erosion, sycl::buffer<float, 2>& spawn_density,
                 sycl::buffer<float, 2>& shape_mask, sycl::buffer<float, 2>& shape_mask_next, sycl::queue* queue);
  LaplacianLevel(const LaplacianLevel&) = delete;
  LaplacianLevel& operator=(const LaplacianLevel&) = delete;

  // Merges this eroded level into its finer level: the finer heights, deposition and erosion become the
  // upsampled grids of this level with the finer detail band put back. The index is not used.
  void reconstruct_previous_level(const Parameters& params, int level_index);

  bool has_spawn_density() const { return spawn_density.size() != 1; }

  sycl::queue* queue;
  sycl::range<2> range;   // (rows, columns)
  LaplacianLevel* finer;  // not owned; null at the root
  sycl::buffer<float, 2> heights;
  sycl::buffer<float, 2> flow;         // particle visits
  sycl::buffer<float, 2> shape_delta;  // the shaping step's change before it is applied
  sycl::buffer<float, 2> deposition;
  sycl::buffer<float, 2> erosion;
  sycl::buffer<float, 2> detail;  // heights minus the upsampled heights of the next coarser level
  sycl::buffer<float, 2> spare6;
  sycl::buffer<float, 2> spare7;
  sycl::buffer<std::int32_t, 2> path_sums;     // fixed-point sums of the path rendering
  sycl::buffer<std::int32_t, 2> path_weights;  // weights of those sums
  sycl::buffer<float, 2> spawn_density;        // one cell when absent
  sycl::buffer<float, 2> shape_mask;
  sycl::buffer<float, 2> shape_mask_next;

 private:
  friend class ParallelErosion;

  // The next coarser level of finer: half its rows and columns, its heights halved with the magic kernel. Also
  // writes finer's detail band.
  LaplacianLevel(sycl::queue& queue, LaplacianLevel* finer);

  // Clears the work grids, the shape masks too when the level has a spawn density.
  template <bool WithSpawnDensity>
  void init();
  void init_for_spawn_density();
};

}  // namespace parallel_erosion

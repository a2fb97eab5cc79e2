// One level of the thermal pyramid: the grids of the simulation at one resolution. A coarser level is the halved
// heights of its parent, which keeps the detail the halving loses; after its simulation the coarser level is
// merged back, and the detail returns where no loose material covers it.
#pragma once

#include <memory>
#include <sycl/sycl.hpp>

#include "parameters.hpp"

namespace thermal {

class LaplacianLevel {
 public:
  // The finest level, over the run's grids (masks may be one-cell placeholders); clears sediment and erosion.
  LaplacianLevel(sycl::buffer<float, 2>&& heights, sycl::buffer<float, 2>&& sediment, sycl::buffer<float, 2>&& erosion,
                 sycl::buffer<float, 2>&& erosion_mask, sycl::buffer<float, 2>&& sediment_mask, sycl::queue& queue);
  LaplacianLevel(const LaplacianLevel&) = delete;
  LaplacianLevel& operator=(const LaplacianLevel&) = delete;

  // The level of half the rows and columns (rounded down), whose parent is this level; records this level's detail.
  std::unique_ptr<LaplacianLevel> create_subsequent_level(const Parameters& params);
  // Merges this level's heights, sediment and erosion into its parent.
  void reconstruct_previous_level(const Parameters& params);

  sycl::queue* queue;
  sycl::range<2> range;
  LaplacianLevel* parent;
  sycl::buffer<float, 2> heights;
  sycl::buffer<float, 2> sediment;
  sycl::buffer<float, 2> erosion;
  sycl::buffer<float, 2> heights_next;
  sycl::buffer<float, 2> sediment_next;
  sycl::buffer<float, 2> descent;  // per cell, the sum of its weighted drops
  sycl::buffer<float, 2> detail;   // what the coarser level's heights lack
  sycl::buffer<float, 2> erosion_mask;
  sycl::buffer<float, 2> sediment_mask;

 private:
  LaplacianLevel(const sycl::buffer<float, 2>& heights, const sycl::buffer<float, 2>& erosion_mask,
                 const sycl::buffer<float, 2>& sediment_mask, sycl::queue& queue, LaplacianLevel* parent);

  void clear_layers();
  void record_detail(sycl::buffer<float, 2>& coarse_heights);
};

}  // namespace thermal

// The dune state as one level: the surface height, the sand on it, the bedrock under it, the wind's trails and
// the pending sand change, as device arrays on the run's queue. The pyramid methods build and merge a coarser
// level, which the run itself does not use.
#pragma once

#include <memory>

#include <sycl/sycl.hpp>

#include "device_grid.hpp"
#include "parameters.hpp"

namespace arrakis {

class LaplacianLevel {
 public:
  // Over the caller's grids: shares the three handles, allocates the bedrock and the sand change, and starts the
  // kernel that splits the bedrock from the sand (height becomes height + sand) and clears trails.
  LaplacianLevel(device_grid&& height, device_grid&& sand, device_grid&& trails, sycl::queue& queue);

  // The level of half the rows and columns, rounded up, over this level's heights averaged 2 x 2; writes this
  // level's detail (its heights minus the upsampled coarser heights) into its sand change and clears its trails.
  std::unique_ptr<LaplacianLevel> create_subsequent_level();

  // Merges this coarser level back into its finer parent: the parent's heights become the upsampled heights
  // plus the parent's detail, limited where the upsampled sand change is positive (the limit is the record's
  // detail_limit); the parent's sand becomes the upsampled sand, its sand change what the merge leaves of it.
  void reconstruct(const Parameters& params);

  sycl::queue* queue;
  sycl::range<2> size;  // {H, W}
  LaplacianLevel* finer_level = nullptr;
  device_grid height;
  device_grid sand;
  device_grid bedrock;
  device_grid trails;
  device_grid sand_delta;  // the pyramid methods' sand change; the run's movers keep theirs in fixed point

 private:
  // A coarser level whose heights take over coarse_heights, which becomes its bedrock; every other grid zero.
  LaplacianLevel(const device_grid& coarse_heights, sycl::queue& queue, LaplacianLevel* finer);

  void init_level();
};

}  // namespace arrakis

// What one level's run of thermal iterations fixes before its first iteration: the values its kernels capture and
// the schedule of the talus threshold and of the closing window.
#pragma once

#include <cstdint>

#include "cell_rules.hpp"
#include "laplacian_level.hpp"
#include "parameters.hpp"

namespace thermal {

struct iteration_values {
  weathering_law law;
  float talus_drop;  // the talus slope in height units per cell
  float sediment_removal;
  bool erosion_mask_active;  // the flag is set and the level has the grid
  bool sediment_mask_active;

  iteration_values(const Parameters& params, const LaplacianLevel& level);
  // The same values with the talus threshold off.
  iteration_values without_talus() const;
};

// Which iterations of a level's run use the talus threshold and which run the closing kernels.
class talus_schedule {
 public:
  // iterations of the level with the given index (0 for the coarsest); root: whether it is the finest level.
  talus_schedule(std::int32_t iterations, int level_index, bool root);

  // The first level and the last 8 iterations of every other level run without the threshold.
  bool talus_on(std::int64_t i) const { return static_cast<float>(i) < talus_end_; }
  // The window of up to 12 iterations before the last 8 of the root, when it has coarser levels.
  bool closing_window(std::int64_t i) const {
    return root_ && static_cast<float>(i) < talus_end_ && static_cast<float>(i) >= window_start_;
  }

 private:
  float talus_end_;
  float window_start_;
  bool root_;
};

}  // namespace thermal

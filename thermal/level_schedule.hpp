// How deep the thermal pyramid goes and how many iterations each of its levels runs.
#pragma once

#include <cstdint>

#include "parameters.hpp"

namespace thermal {

// Iterations of a full-weight coarse level per unit of duration.
inline constexpr float iterations_per_duration = 2560.0f;

struct level_schedule {
  int coarser_levels;  // levels below the root
  float weight;        // share of a full count that the coarsest level runs
  float duration;

  // Iterations of the level with the given index: 0 for the coarsest, coarser_levels for the root.
  std::int32_t iterations(int index) const;
};

// One level per octave of width x feature_size / world_size beyond the first, as deep as the grid allows. A
// ratio that is not finite adds no level beyond that bound; counts are whole numbers within the 32-bit range.
level_schedule make_level_schedule(const Parameters& params);

}  // namespace thermal

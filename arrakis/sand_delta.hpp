// The pending sand change of a mover, applied to one cell: sand takes it, the surface is rebuilt over the bedrock
// and the change is cleared for the next mover. The change is held in fixed point (its sums then do not depend on
// the order of their terms), in the units of the mover's scale.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernels/scaled_fixed_point_sums.hpp"

namespace arrakis {

// sand is not clamped: a change beyond the sand present leaves it negative and the surface below the bedrock.
inline void apply_sand_delta_at(std::size_t c, float* sand, std::int64_t* sand_delta, float* height,
                                const float* bedrock, const kernels::fixed_point_scale& scale) {
  const float updated = sand[c] + scale.value_of(sand_delta[c]);
  sand[c] = updated;
  height[c] = updated + bedrock[c];
  sand_delta[c] = 0;
}

}  // namespace arrakis

// The pending sand change of a mover, applied to one cell: sand takes it, the surface is rebuilt over the bedrock
// and the change is cleared for the next mover.
#pragma once

#include <cstddef>

namespace arrakis {

// sand is not clamped: a change beyond the sand present leaves it negative and the surface below the bedrock.
inline void apply_sand_delta_at(std::size_t c, float* sand, float* sand_delta, float* height, const float* bedrock) {
  const float updated = sand[c] + sand_delta[c];
  sand[c] = updated;
  height[c] = updated + bedrock[c];
  sand_delta[c] = 0.0f;
}

}  // namespace arrakis

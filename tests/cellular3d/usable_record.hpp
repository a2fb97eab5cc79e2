// A record the cellular run accepts, for the tests of what it makes of a record: the grid's size, the frequency
// and both extents as given, as many levels per height unit as cells per unit of extent, jitters 1, the xorshift
// generator.
#pragma once

#include <cstdint>

#include "cellular3d/parameters.hpp"

namespace cellular3d {

inline Parameters record(std::int32_t width, std::int32_t height, float frequency, float extent) {
  return {.width = width,
          .height = height,
          .frequency = frequency,
          .mask_strength = 0.1f,
          .extent_x = extent,
          .extent_y = extent,
          .height_range = 1.0f,
          .jitter_x = 1.0f,
          .jitter_y = 1.0f,
          .jitter_z = 1.0f,
          .seed = 3,
          .world_size = 1.0f,
          .z_stretch = 1.0f,
          .generator = 1};
}

}  // namespace cellular3d

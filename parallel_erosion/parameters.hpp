// The particle erosion's parameter record, as the host fills it.
#pragma once

#include <cstddef>

#include "pelorin_terrain.h"

namespace parallel_erosion {

using Parameters = ParallelErosionParameters;

static_assert(sizeof(Parameters) == 84);
static_assert(offsetof(Parameters, terrain_size) == 8 && offsetof(Parameters, height_scale) == 12 &&
              offsetof(Parameters, feature_size) == 16 && offsetof(Parameters, iterations) == 24 &&
              offsetof(Parameters, seed) == 32 && offsetof(Parameters, erosion_strength) == 36 &&
              offsetof(Parameters, shape_strength) == 44 && offsetof(Parameters, shape_factor) == 48 &&
              offsetof(Parameters, shape_scale) == 52 && offsetof(Parameters, slope_factor) == 56 &&
              offsetof(Parameters, slope_limit_angle) == 60 && offsetof(Parameters, flat_deposition) == 64 &&
              offsetof(Parameters, flat_angle) == 68 && offsetof(Parameters, band_deposition) == 72 &&
              offsetof(Parameters, band_angle) == 76 && offsetof(Parameters, capacity_blend) == 80);

// The horizontal size of one cell of a level of the given column count, in grid height units.
inline float cell_ratio(const Parameters& params, std::size_t columns) {
  return params.terrain_size / (static_cast<float>(static_cast<int>(columns)) * params.height_scale);
}

}  // namespace parallel_erosion

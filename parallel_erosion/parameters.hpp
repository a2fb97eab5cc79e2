// The particle erosion's parameter record, as the host fills it, the records a run refuses and what a run costs in
// device memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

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

// Why a run cannot use the record, or none when it can. The reserved fields may hold anything.
std::optional<std::string_view> refusal(const Parameters& params);

// Device bytes of a run: 20 per cell, saturated.
std::uint64_t memory_estimate(const Parameters& params);

// The horizontal size of one cell of a level of the given column count, in grid height units.
inline float cell_ratio(const Parameters& params, std::size_t columns) {
  return params.terrain_size / (static_cast<float>(static_cast<int>(columns)) * params.height_scale);
}

}  // namespace parallel_erosion

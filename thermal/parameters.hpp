// The thermal simulation's run parameters: the C record of the public header, under the module's name, the
// records a run refuses and what a run costs in device memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "pelorin_terrain.h"

namespace thermal {

using Parameters = ThermalParameters;
static_assert(sizeof(Parameters) == 44);
static_assert(offsetof(Parameters, width) == 0 && offsetof(Parameters, height) == 4 &&
              offsetof(Parameters, duration) == 8 && offsetof(Parameters, erosion_rate) == 12 &&
              offsetof(Parameters, curvature) == 16 && offsetof(Parameters, talus_angle) == 20 &&
              offsetof(Parameters, feature_size) == 24 && offsetof(Parameters, world_size) == 28 &&
              offsetof(Parameters, world_height) == 32 && offsetof(Parameters, sediment_removal) == 36 &&
              offsetof(Parameters, use_erosion_mask) == 40 && offsetof(Parameters, use_sediment_mask) == 41);

// Why a run cannot use the record, or none when it can.
std::optional<std::string_view> refusal(const Parameters& params);

// Why a run cannot use the masks it would read (those whose flag is set, on a grid of more than one cell), or none
// when it can: a mask value outside [0, 1]. Reads each mask in use once; call after refusal(params).
std::optional<std::string_view> mask_refusal(const Parameters& params, const float* erosion_mask,
                                             const float* sediment_mask);

// Device bytes of a run: 17 floats per cell, saturated.
std::uint64_t memory_estimate(const Parameters& params);

// The size of one cell of a level with the given number of columns, in height units.
inline float cell_scale(const Parameters& params, std::int32_t columns) {
  return params.world_size / (static_cast<float>(columns) * params.world_height);
}

}  // namespace thermal

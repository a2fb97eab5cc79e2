// The thermal shaper's parameter record as the host passes it, what a run of it costs in device memory, and
// the checks that keep a run's arithmetic finite.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pelorin_terrain.h"

namespace thermal_shaper {

using Parameters = ThermalShaperParameters;
static_assert(sizeof(Parameters) == 32 && offsetof(Parameters, width) == 0 && offsetof(Parameters, height) == 4 &&
              offsetof(Parameters, scale) == 8 && offsetof(Parameters, slope_divisor) == 12 &&
              offsetof(Parameters, level_span) == 16 && offsetof(Parameters, blend) == 20 &&
              offsetof(Parameters, strength) == 24 && offsetof(Parameters, detail_gain) == 28);

// Device bytes of a run: 16 per cell, or 64/3 per cell with a mask.
std::uint64_t memory_estimate(const Parameters& params, bool has_mask);

// Throws std::invalid_argument, naming what is wrong, for a record a run cannot shape with: a grid of no cells
// or of 2^31 cells or more (cell indices are 32-bit), a float that is not finite, a scale or slope divisor of 0,
// or a pyramid depth ratio that is negative or not finite.
void check_parameters(const Parameters& params);

// The ratio whose base-2 logarithm is the pyramid depth: width x level_span / scale, multiplied first.
float depth_ratio(const Parameters& params);

}  // namespace thermal_shaper

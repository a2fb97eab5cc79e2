// The thermal shaper's parameter record as the host passes it, the records a run refuses (those that would
// leave its arithmetic's finite numbers) and what a run costs in device memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "pelorin_terrain.h"

namespace thermal_shaper {

using Parameters = ThermalShaperParameters;
static_assert(sizeof(Parameters) == 32 && offsetof(Parameters, width) == 0 && offsetof(Parameters, height) == 4 &&
              offsetof(Parameters, scale) == 8 && offsetof(Parameters, slope_divisor) == 12 &&
              offsetof(Parameters, level_span) == 16 && offsetof(Parameters, blend) == 20 &&
              offsetof(Parameters, strength) == 24 && offsetof(Parameters, detail_gain) == 28);

// Why a run cannot hold the record's grid, or none when it can: a grid of no cells or of 2^31 cells or more (cell
// indices are 32-bit). The export refuses these before its frame, as the memory estimate needs a usable size.
std::optional<std::string_view> size_refusal(const Parameters& params);

// Why a run cannot shape with the record, or none when it can: a size refusal, a float that is not finite, a
// scale or slope divisor of 0, a pyramid depth ratio that is negative or not finite, a slope scale that is 0 or
// not finite, or a negative one.
std::optional<std::string_view> refusal(const Parameters& params);

// Why a run cannot weigh its lowering by the record's height x width mask, or none when it can (also without a
// mask): a value that is negative or not finite. Reads the mask once; call after refusal(params).
std::optional<std::string_view> mask_refusal(const Parameters& params, const float* mask);

// Device bytes of a run: 16 per cell, or 64/3 per cell with a mask; saturated.
std::uint64_t memory_estimate(const Parameters& params, bool has_mask);

// The ratio whose base-2 logarithm is the pyramid depth: width x level_span / scale, multiplied first.
float depth_ratio(const Parameters& params);

}  // namespace thermal_shaper

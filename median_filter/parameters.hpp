// The median filter's parameter record as the host fills it, and the records a run refuses.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "pelorin_terrain.h"

namespace median_filter {

using Parameters = MedianFilterParameters;
static_assert(sizeof(Parameters) == 12 && offsetof(Parameters, radius) == 4 && offsetof(Parameters, iterations) == 8);

// Why a run cannot use the record, or none when it can. Every radius is usable (it is clamped to 1 .. 8).
std::optional<std::string_view> refusal(const Parameters& params);

}  // namespace median_filter

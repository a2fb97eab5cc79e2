// The colour transport's run parameters: the C record of the public header under the module's name, the records
// a run refuses and what a run costs in device memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "pelorin_terrain.h"

namespace color_transport {

using Parameters = ColorTransportParameters;
static_assert(sizeof(Parameters) == 36 && offsetof(Parameters, width) == 0 && offsetof(Parameters, height) == 4 &&
              offsetof(Parameters, walk_length_factor) == 8 && offsetof(Parameters, carry_bias) == 12 &&
              offsetof(Parameters, blend_rate) == 16 && offsetof(Parameters, path_raise) == 20 &&
              offsetof(Parameters, transport_amount) == 24 && offsetof(Parameters, no_random_directions) == 28 &&
              offsetof(Parameters, seed) == 32);

// The weight of a cell's own colour when a batch's carried colour is blended in: 16 / (carry_bias + 0.1) - 14,
// every step rounded to float.
float own_colour_weight(const Parameters& params);

// Why a run cannot use the record, or none when it can: a grid of no cells or of 2^31 cells or more, a float field
// that is not finite, a long walk length outside (0, 2^24], a carry_bias whose own-colour weight is infinite, or a
// blend_rate outside [0, 1].
std::optional<std::string_view> refusal(const Parameters& params);

// Device bytes of a run: 64 per cell, saturated.
std::uint64_t memory_estimate(const Parameters& params);

}  // namespace color_transport

// The flow simulation's run parameters: the C record of the public header under the module's name, the records a
// run refuses and what a run costs in device memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "pelorin_terrain.h"

namespace flow {

using Parameters = FlowParameters;
static_assert(sizeof(Parameters) == 20 && offsetof(Parameters, width) == 0 && offsetof(Parameters, height) == 4 &&
              offsetof(Parameters, walk_length_factor) == 8 && offsetof(Parameters, path_raise) == 12 &&
              offsetof(Parameters, seed) == 16);

// Why a run cannot use the record, or none when it can: a grid of no cells or of 2^31 cells or more (indices are
// 32-bit), a walk_length_factor or path_raise that is not finite, or a long walk length outside (0, 2^24].
std::optional<std::string_view> refusal(const Parameters& params);

// Device bytes of a run: 28 per cell (seven grids' worth), saturated.
std::uint64_t memory_estimate(const Parameters& params);

}  // namespace flow

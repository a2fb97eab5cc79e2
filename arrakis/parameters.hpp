// The dune run's parameters: the C record of the public header under the module's name, the records a run
// refuses and its device memory estimate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "pelorin_terrain.h"

namespace arrakis {

using Parameters = DuneParameters;
static_assert(sizeof(Parameters) == 36 && offsetof(Parameters, duration) == 8 &&
              offsetof(Parameters, detail_limit) == 12 && offsetof(Parameters, repose_angle) == 20 &&
              offsetof(Parameters, horizontal_extent) == 28 && offsetof(Parameters, vertical_extent) == 32);

// The iterations of a run: ceil(duration x 2560), in floats.
float iterations_of(const Parameters& params);

// Why a run cannot use the record, or none when it can. The blur takes the grid as W rows of W values and reads
// the first 26 of a row unclamped, and hops of up to 25 cells must wrap at most once: the grid is square and at
// least 26 wide. duration, repose_angle and both extents are finite, duration is not negative and gives fewer
// than 2^31 iterations. The extents are not both 0, whose 0 / 0 leaves the cell height scale and every slope and
// talus derived from it without a value; nor does the talus come out as minus infinity (an infinite scale with an
// angle of the other sign), under which every neighbour's weight is infinite.
std::optional<std::string_view> refusal(const Parameters& params);

// The width of a cell in height units: horizontal_extent / (W x vertical_extent), the product first.
float cell_height_scale_of(const Parameters& params);

// The slope above which sand slides, in height units per cell: k x atan(angle in half turns x pi), the arc
// tangent taken in double precision; 0 for an angle of 0 whatever k, an infinite k included.
float talus_of(float repose_angle, float cell_height_scale);

// 68 bytes per cell.
std::uint64_t memory_estimate(const Parameters& params);

}  // namespace arrakis

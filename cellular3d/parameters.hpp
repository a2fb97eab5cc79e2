// The cellular noise run's parameters: the C record of the public header under the module's name, the lattice a
// record gives, the records a run refuses and its device memory estimates.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "pelorin_terrain.h"

namespace cellular3d {

using Parameters = Cellular3DParameters;
static_assert(sizeof(Parameters) == 56 && offsetof(Parameters, frequency) == 8 &&
              offsetof(Parameters, mask_strength) == 12 && offsetof(Parameters, extent_x) == 16 &&
              offsetof(Parameters, extent_y) == 20 && offsetof(Parameters, height_range) == 24 &&
              offsetof(Parameters, jitter_x) == 28 && offsetof(Parameters, jitter_y) == 32 &&
              offsetof(Parameters, jitter_z) == 36 && offsetof(Parameters, seed) == 40 &&
              offsetof(Parameters, world_size) == 44 && offsetof(Parameters, z_stretch) == 48 &&
              offsetof(Parameters, generator) == 52);

// The frequency a run takes and the cells it expects along each axis, in floats: the record's frequency at most
// 512 (NaN gives 512), cells_x = extent_x x f + 5 and so on; when the expected lattice holds more than 1e8 cells,
// the frequency and the three estimates shrink by the cube root of the excess.
struct lattice_estimate {
  float frequency;
  float cells_x, cells_y, cells_z;
};
lattice_estimate estimate_lattice(const Parameters& params);

// The lattice of a record carrying the frequency the run takes (estimate_lattice's): lattice cells per pixel along
// x and y and per height unit along z, and the cells along each axis (two cells of margin before the first pixel
// and at least two after the last), in 64 bits so that no record overflows them. Over a terrain no higher than
// terrain_top the levels above the highest that it can fill but one are left out: their cells would all be empty,
// and the top surface never reads them, so the render keeps its bits (and at least 5 levels). A render makes the
// columns of it that its pixels reach (layout_of).
struct lattice_shape {
  std::array<float, 3> cell_scale;
  std::array<std::int64_t, 3> cell_count;
};
lattice_shape shape_of(const Parameters& params, float terrain_top = std::numeric_limits<float>::infinity());

// The highest of the params.height x params.width heights, NaN skipped (-infinity when all are NaN).
float terrain_top(const float* heights, const Parameters& params);

// Why a run cannot use the caller's record, or none when it can: sizes below 1; extents, z_stretch or
// height_range negative or not finite; world_size not finite and above 0; a negative frequency; with the frequency
// the run would take, a vertical cell scale that is not finite and above 0 with a finite reciprocal, or a lattice of
// 2^31 cells or more along an axis or in all.
std::optional<std::string_view> refusal(const Parameters& params);

// The bytes of a run's pixel grids (heights, ids, mask: 12 per pixel), saturated into 64 bits.
std::uint64_t pixel_memory_estimate(const Parameters& params);

// The bytes a run of the caller's record is expected to take: 12 per pixel (heights, ids, mask), counted as a
// 64-bit integer and converted to float, plus 24 per expected cell (a point, a weight and a value), summed in float
// as cells_z x (cells_y x (cells_x x 24)); truncated and saturated into 64 bits.
std::uint64_t expected_memory_estimate(const Parameters& params);

// For the caller's record over a terrain no higher than terrain_top: the expected estimate, or, where the render
// makes more cells than it counts (the lattice's margins do not shrink when the cap lowers the frequency), 12 bytes
// per pixel plus 24 per cell of layout_of, saturated into 64 bits.
std::uint64_t memory_estimate(const Parameters& params, float terrain_top = std::numeric_limits<float>::infinity());

}  // namespace cellular3d

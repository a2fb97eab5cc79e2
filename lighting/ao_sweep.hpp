// The ambient-occlusion sweep of one sky direction: each line carries a horizon, the highest cell height met so
// far, lowered by drop for every step since; a cell at or below the lowered horizon is hidden from the direction,
// a cell above it sees the direction, receives the cosine between its normal and the direction times the
// direction's weight, and becomes the horizon. The lines of one direction never share a cell, so a direction's
// sums need plain adds only.
#pragma once

#include <cstdint>

#include <sycl/sycl.hpp>

#include "kernels/saturating_conversion.hpp"
#include "line_walk.hpp"
#include "photon_map.hpp"

namespace lighting {

// Adjacent lines that one work item steps together: their cells lie in the same rows or columns.
inline constexpr std::int32_t ao_line_block = 16;

// Units of a cosine in the sums: contributions are truncated to multiples of 2^-18.
inline constexpr float cosine_units = 262144.0f;

// The grids of an ambient-occlusion sweep, side x side cells each: heights, unit normals and the sums, 64-bit or,
// where the caller knows they cannot overflow, 32-bit, which halves the bytes a sweep moves through them.
template <typename Sum>
struct ao_grids {
  const float* heights;
  const sycl::float3* normals;
  Sum* sums;
  std::int32_t side;

  // A cell that sees the direction receives units times its cosine, truncated toward zero (NaN 0). Units of
  // exactly cosine_units (a weight of 1) give the terms of the direction scaled by them: the factor is a power of
  // two.
  void receive(std::int64_t cell, const sycl::float3& direction, float units) const {
    const sycl::float3& n = normals[cell];
    sums[cell] +=
        kernels::saturating_int32(units * (n.x() * direction.x() + n.y() * direction.y() + n.z() * direction.z()));
  }
};

// The step of an ambient-occlusion line: its horizon restarts at the cell where it (re-)enters the grid, so the
// far side of the grid never hides the near side.
template <std::int32_t block, typename Sum>
struct ao_step {
  ao_grids<Sum> grids;
  sycl::float3 direction;
  float units;
  float drop;
  float horizon[block];
  std::int64_t along;  // the stepping axis's part of this step's cell offsets, shared by the block's lines

  void restart(std::int32_t line, const fixed_position& p) {
    horizon[line] = grids.heights[cell_offset(p, grids.side)];
  }

  template <bool x_major>
  void advance(stepping_axis<x_major>, std::int32_t coordinate) {
    along = x_major ? std::int64_t{coordinate >> 16} : std::int64_t{coordinate >> 16} * grids.side;
  }

  template <bool x_major>
  void visit(stepping_axis<x_major>, std::int32_t line, const fixed_position& p) {
    const std::int64_t cell = along + (x_major ? std::int64_t{p.y >> 16} * grids.side : std::int64_t{p.x >> 16});
    const float lowered = horizon[line] - drop;
    const float terrain = grids.heights[cell];
    if (lowered >= terrain) {
      horizon[line] = lowered;
      return;
    }
    grids.receive(cell, direction, units);
    horizon[line] = terrain;
  }
};

// The sweep of one sky direction (trace_lines). cell_height_ratio is the cell size in height units.
template <typename Sum>
struct ao_pass {
  ao_grids<Sum> grids;
  sycl::float3 direction;
  float units;  // the direction's weight times cosine_units
  float cell_height_ratio;

  std::int32_t side() const { return grids.side; }
  void see(std::int64_t cell) const { grids.receive(cell, direction, units); }

  template <std::int32_t block>
  ao_step<block, Sum> step_of(const line_sweep& sweep, const sycl::float3&) const {
    return {grids, direction, units, drop_per_step(sweep, direction, cell_height_ratio), {}, 0};
  }
};

template <typename Sum>
ao_pass<Sum> ao_pass_of(const ao_grids<Sum>& grids, const sycl::float3& direction, float weight,
                        float cell_height_ratio) {
  return {grids, direction, weight * cosine_units, cell_height_ratio};
}

// The occlusion of a cell from its sum: sum x per_unit, where that is above 0, else 0.
inline float occlusion_of(photon_sum sum, float per_unit) {
  const float occlusion = static_cast<float>(sum) * per_unit;
  return occlusion > 0.0f ? occlusion : 0.0f;
}

// The factor from sums to occlusion over total icosphere vertices, the dropped ones included: 4 / total per unit
// of cosine, that is 2^-16 / total per unit of the sums.
inline float occlusion_per_unit(std::int32_t total) { return 0x1p-16f / static_cast<float>(total); }

}  // namespace lighting

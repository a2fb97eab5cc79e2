// The shadow sweep of one light sample: each line carries the height of the light line that grazes the last lit
// point behind it; a cell whose terrain reaches above that line is lit, counts one, and casts the shadow from then
// on. Ties count as shadow. The lines of one sample never share a cell, so a sample's counts need plain adds only.
#pragma once

#include <cstdint>

#include <sycl/sycl.hpp>

#include "line_walk.hpp"
#include "photon_map.hpp"
#include "ray_height.hpp"

namespace lighting {

// Adjacent lines that one work item steps together: their cells lie in the same rows or columns.
inline constexpr std::int32_t shadow_line_block = 16;

// The grids of a shadow sweep: side x side heights and the per-cell lit counts.
struct shadow_grids {
  const float* heights;
  photon_sum* lit_counts;
  std::int32_t side;

  void light(std::int64_t cell) const { lit_counts[cell] += 1; }
};

// The step of a shadow line: its light line restarts from the terrain one step behind where it (re-)enters the
// grid, so no shadow crosses a grid edge, and falls by drop per step.
template <std::int32_t block>
struct shadow_step {
  shadow_grids grids;
  fixed_position step;
  float drop;
  float light_line[block];
  axis_sample along;  // the stepping axis's half of this step's height samples, shared by the block's lines

  void restart(std::int32_t line, const fixed_position& p) {
    light_line[line] = ray_height(grids.heights, grids.side, p.x - step.x, p.y - step.y);
  }

  template <bool x_major>
  void advance(stepping_axis<x_major>, std::int32_t coordinate) {
    along = axis_sample_of(coordinate, grids.side);
  }

  template <bool x_major>
  void visit(stepping_axis<x_major>, std::int32_t line, const fixed_position& p) {
    light_line[line] = light_line[line] - drop;
    const float terrain = x_major ? ray_height(grids.heights, grids.side, along, axis_sample_of(p.y, grids.side))
                                  : ray_height(grids.heights, grids.side, axis_sample_of(p.x, grids.side), along);
    if (!(light_line[line] >= terrain)) {
      grids.light(cell_offset(p, grids.side));
      light_line[line] = terrain;
    }
  }
};

// The sweep of one light sample (trace_lines): a cell that the light reaches counts one. cell_height_ratio is the
// cell size in height units.
struct shadow_pass {
  shadow_grids grids;
  float cell_height_ratio;

  std::int32_t side() const { return grids.side; }
  void see(std::int64_t cell) const { grids.light(cell); }

  template <std::int32_t block>
  shadow_step<block> step_of(const line_sweep& sweep, const sycl::float3& direction) const {
    return {grids, sweep.step, drop_per_step(sweep, direction, cell_height_ratio), {}, {}};
  }
};

// The lit fraction of a cell from its count, leaving the count at 0 for the next pass.
inline float take_lit_fraction(photon_sum& lit_count, float per_sample) {
  const float fraction = static_cast<float>(lit_count) * per_sample;
  lit_count = 0;
  return fraction;
}

}  // namespace lighting

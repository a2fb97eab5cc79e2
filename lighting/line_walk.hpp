// The sweeps of the lighting ray passes: for one direction, one line per row or column crosses the square grid
// against the direction's horizontal part, one cell per step along the axis on which that part is larger, in
// signed 16.16 fixed point, wrapping at the grid edges. What a line does at each cell is the caller's step.
#pragma once

#include <cstdint>
#include <type_traits>

#include <sycl/sycl.hpp>

#include "kernels/saturating_conversion.hpp"

namespace lighting {

inline constexpr std::int32_t fixed_one = 65536;  // one cell in 16.16 fixed point
inline constexpr float fixed_scale = 65536.0f;

// A position or a step in 16.16 fixed point: x along the columns, y along the rows.
struct fixed_position {
  std::int32_t x, y;
};

// What a direction lets a sweep do: cross the grid, nothing (no horizontal part: the direction looks straight up
// or down), or nothing it could trust (a component that is not finite).
enum class sweep_kind { sweeping, vertical, unusable };

inline sweep_kind sweep_kind_of(const sycl::float3& direction) {
  if (!sycl::isfinite(direction.x()) || !sycl::isfinite(direction.y()) || !sycl::isfinite(direction.z()))
    return sweep_kind::unusable;
  if (direction.x() == 0.0f && direction.y() == 0.0f) return sweep_kind::vertical;
  return sweep_kind::sweeping;
}

// The lines of one direction over a grid of side x side cells (1 <= side <= 32767, the 16.16 format's bound).
struct line_sweep {
  fixed_position step;   // exactly one cell along the stepping axis, at most one along the other
  fixed_position start;  // where line 0 starts, before it is wrapped into the grid
  bool x_major;          // the lines step along the columns; each line is then a row
  float run;             // the direction's horizontal size along the stepping axis
  std::int32_t side;
  std::int32_t period;  // side in fixed point: the wrap of both axes
};

// The sweep of a direction whose kind is sweeping, with its lines' start offset inside their first cells (within
// (-1, 2) cells). A line starts on the grid's side from which it sweeps: the first cell when it steps forwards,
// the last when it steps backwards.
inline line_sweep sweep_of(const sycl::float3& direction, const sycl::float2& offset, std::int32_t side) {
  const bool x_major = sycl::fabs(direction.x()) > sycl::fabs(direction.y());
  const float run = x_major ? sycl::fabs(direction.x()) : sycl::fabs(direction.y());
  const fixed_position step{kernels::saturating_int32(-direction.x() / run * fixed_scale),
                            kernels::saturating_int32(-direction.y() / run * fixed_scale)};
  const fixed_position within{kernels::saturating_int32(offset.x() * fixed_scale),
                              kernels::saturating_int32(offset.y() * fixed_scale)};
  const std::int32_t period = side * fixed_one;
  const auto sweep_start = [&](std::int32_t axis_step, std::int32_t axis_within) {
    return axis_step > 0 ? axis_within : period + axis_within - fixed_one;
  };
  const fixed_position start = x_major ? fixed_position{sweep_start(step.x, within.x), within.y}
                                       : fixed_position{within.x, sweep_start(step.y, within.y)};
  return {step, start, x_major, run, side, period};
}

// Brings a coordinate that lies less than one period outside the grid back into it; true when it moved.
inline bool wrap_into_grid(std::int32_t& coordinate, std::int32_t period) {
  if (coordinate < 0) {
    coordinate += period;
    return true;
  }
  if (coordinate >= period) {
    coordinate -= period;
    return true;
  }
  return false;
}

// Where a line starts, already inside the grid. Wrapping here rather than on the first step changes nothing a
// step sees (the line restarts at the wrapped position either way) and keeps the sum within 32 bits on the
// widest grids.
inline fixed_position line_start(const line_sweep& sweep, std::int32_t line) {
  const std::int64_t across = std::int64_t{line} * fixed_one;
  std::int64_t x = sweep.start.x + (sweep.x_major ? 0 : across);
  std::int64_t y = sweep.start.y + (sweep.x_major ? across : 0);
  const auto wrapped = [&](std::int64_t v) {
    return static_cast<std::int32_t>(v < 0 ? v + sweep.period : v >= sweep.period ? v - sweep.period : v);
  };
  return {wrapped(x), wrapped(y)};
}

// The axis a sweep steps along, as a type: a step's work per cell then holds no branch on it.
template <bool x_major>
using stepping_axis = std::bool_constant<x_major>;

// All lines of a sweep share their coordinate along the stepping axis: it starts, moves and wraps the same for
// each, so a walk keeps it once and each line only its coordinate across.
template <std::int32_t block, bool x_major, typename Step>
void walk_lines_along(const line_sweep& sweep, std::int32_t first_line, std::int32_t lines, Step& step) {
  constexpr stepping_axis<x_major> axis{};
  const auto along_of = [](const fixed_position& p) { return x_major ? p.x : p.y; };
  const auto across_of = [](const fixed_position& p) { return x_major ? p.y : p.x; };
  std::int32_t along = along_of(line_start(sweep, first_line));
  std::int32_t across[block];
  const auto position = [&](std::int32_t i) {
    return x_major ? fixed_position{along, across[i]} : fixed_position{across[i], along};
  };
  for (std::int32_t i = 0; i < lines; ++i) {
    across[i] = across_of(line_start(sweep, first_line + i));
    step.restart(i, position(i));
  }
  for (std::int32_t n = 0; n < sweep.side; ++n) {
    const bool wrapped_along = wrap_into_grid(along, sweep.period);
    step.advance(axis, along);
    for (std::int32_t i = 0; i < lines; ++i) {
      if (wrap_into_grid(across[i], sweep.period) || wrapped_along) step.restart(i, position(i));
      step.visit(axis, i, position(i));
      across[i] += across_of(sweep.step);
    }
    along += along_of(sweep.step);
  }
}

// Walks lines first_line to first_line + lines - 1 (lines <= block) side steps each, stepping them together, one
// step of each line in turn. The step sees step.restart(i, p) where line i starts and where it re-enters the grid
// at p, step.advance(axis, along) once per step with the lines' shared coordinate along the stepping axis, and
// step.visit(axis, i, p) at each cell p line i crosses; p always lies inside the grid.
template <std::int32_t block, typename Step>
void walk_lines(const line_sweep& sweep, std::int32_t first_line, std::int32_t lines, Step& step) {
  if (sweep.x_major)
    walk_lines_along<block, true>(sweep, first_line, lines, step);
  else
    walk_lines_along<block, false>(sweep, first_line, lines, step);
}

// The cell of a position inside the grid, as a linear offset into the side x side grid.
inline std::int64_t cell_offset(const fixed_position& p, std::int32_t side) {
  return std::int64_t{p.y >> 16} * side + (p.x >> 16);
}

// How far a line's horizon falls per step, in height units: the direction's rise per unit of travel along the
// stepping axis, times the cell size in height units (extent / (width x height_scale)).
inline float drop_per_step(const line_sweep& sweep, const sycl::float3& direction, float cell_height_ratio) {
  return cell_height_ratio * direction.z() / sweep.run;
}

// Traces lines first_line to first_line + lines - 1 (lines <= block) of one direction over the pass's side x side
// grid. The pass gives the step its lines take (pass.step_of<block>(sweep, direction)) and what a cell that sees
// the direction receives (pass.see(cell)): a direction straight up sees every cell of its lines (taken as rows),
// one straight down or with a component that is not finite none.
template <std::int32_t block, typename Pass>
void trace_lines(const Pass& pass, const sycl::float3& direction, const sycl::float2& offset, std::int32_t first_line,
                 std::int32_t lines) {
  const std::int32_t side = pass.side();
  switch (sweep_kind_of(direction)) {
    case sweep_kind::unusable:
      return;
    case sweep_kind::vertical:
      if (direction.z() > 0.0f)
        for (std::int64_t cell = std::int64_t{first_line} * side; cell < std::int64_t{first_line + lines} * side;
             ++cell)
          pass.see(cell);
      return;
    case sweep_kind::sweeping:
      break;
  }
  const line_sweep sweep = sweep_of(direction, offset, side);
  auto step = pass.template step_of<block>(sweep, direction);
  walk_lines<block>(sweep, first_line, lines, step);
}

}  // namespace lighting

// Particle motion: what one step does to one particle, as inline functions that the motion kernels run per work
// item and tests call directly. A step marks the particle's cell with its speed, measures the slope under it,
// applies gravity, friction and the impact rule to its planar velocity and carries that velocity along the
// surface; the move then takes it along the surface velocity and stops it once it leaves the domain.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "constants.hpp"
#include "kernels/saturating_conversion.hpp"
#include "records.hpp"
#include "speed_marks.hpp"

namespace debris {

// What tells the two motion forms apart: one kernel running every step of a particle, or a force kernel and a
// move kernel per step.
struct motion_form {
  float mark_factor;    // the speed mark per unit of planar speed
  float gravity_step;   // gravity x time step
  float impact_factor;  // how strongly an impact into the surface slows the kept share of the velocity
  float friction;
};

inline motion_form one_kernel_form(const DebrisConstants& constants) {
  return {0.001f, constants.gravity * constants.time_step, 0.75f, constants.parameters.friction};
}

inline motion_form two_kernel_form(float friction) { return {0.01f, gravity * time_step, 1.0f, friction}; }

// The steps each work item of the one-kernel form runs.
inline constexpr int motion_steps = 1000;
// The force and move passes of the two-kernel form.
inline constexpr int motion_passes = 2000;
static_assert(motion_steps < (1 << step_bits) && motion_passes < (1 << step_bits));

// Smaller particles measure the slope over the window of this size.
inline constexpr float smallest_window_size = 0.501f;

// The N x N grids the steps read and write, row-major: the terrain and the batch's kept speed marks.
struct motion_grids {
  const float* height;
  std::uint64_t* speed_marks;
  std::uint32_t n;
  std::uint64_t batch_stamp;  // of the batch that moves

  float height_at(std::uint32_t row, std::uint32_t column) const {
    return height[static_cast<std::size_t>(row) * n + column];
  }
  void keep(std::size_t cell, std::uint64_t kept) const { keep_mark(speed_marks[cell], kept); }
};

// A step's speed mark: the cell (row x N + column) and the number it offers the cell.
struct cell_mark {
  std::size_t cell;
  std::uint64_t kept;
};

// The length of a vector. Where the squares overflow, the components are first divided by the largest, so that
// a length that floats hold comes out finite; elsewhere it is the plain root of the sum of squares.
template <typename... Component>
float length_of(Component... c) {
  const float square = (... + (c * c));
  if (square <= std::numeric_limits<float>::max()) return std::sqrt(square);
  const float largest = std::max({std::fabs(c)...});
  return largest * std::sqrt((... + ((c / largest) * (c / largest))));
}

inline float length_of(plane_vector v) { return length_of(v.x, v.y); }
inline float length_of(const space_vector& v) { return length_of(v.x, v.y, v.z); }

// The terrain's rise per unit of distance in x and y under a particle, from the corners of a window about it
// whose half side grows with its size (the stored size, taken as cells). A window clipped to one column or row
// divides that difference by 1.
inline plane_vector slope_gradient(const motion_grids& grids, const DebrisConstants& constants, float x, float y,
                                   float size) {
  const float r = 1.5f * std::max(size, smallest_window_size) + 1.5f;
  const float u = x * constants.cells_per_unit, w = y * constants.cells_per_unit;
  const std::uint32_t x0 = kernels::saturating_index(u - r, grids.n), x1 = kernels::saturating_index(u + r, grids.n);
  const std::uint32_t y0 = kernels::saturating_index(w - r, grids.n), y1 = kernels::saturating_index(w + r, grids.n);
  const float h00 = grids.height_at(y0, x0), h01 = grids.height_at(y0, x1);
  const float h10 = grids.height_at(y1, x0), h11 = grids.height_at(y1, x1);
  const auto span = [](std::uint32_t from, std::uint32_t to) { return static_cast<float>(std::max(to - from, 1u)); };
  return {((h01 - (h00 + h10)) + h11) * constants.slope_scale / span(x0, x1),
          ((h10 - (h00 + h01)) + h11) * constants.slope_scale / span(y0, y1)};
}

// The slope under a particle: the surface normal, the sine and cosine of the slope angle atan |g| and the uphill
// direction, (0, 0) on flat ground.
struct terrain_slope {
  space_vector normal;
  float sine, cosine;
  plane_vector uphill;
};

inline terrain_slope terrain_slope_of(plane_vector g) {
  const float square = g.x * g.x + g.y * g.y;
  if (!(square <= std::numeric_limits<float>::max())) {
    // So steep that the 1 under the root no longer counts: the slope is upright to float precision.
    const float rise = length_of(g);
    const plane_vector uphill{g.x / rise, g.y / rise};
    return {{-uphill.x, -uphill.y, 1.0f / rise}, 1.0f, 1.0f / rise, uphill};
  }
  const float length = std::sqrt(1.0f + square);
  const float rise = std::sqrt(square);
  const plane_vector uphill = rise > 0.0f ? plane_vector{g.x / rise, g.y / rise} : plane_vector{0.0f, 0.0f};
  return {{-g.x / length, -g.y / length, 1.0f / length}, rise / length, 1.0f / length, uphill};
}

// Gravity, friction and the impact rule on the planar velocity v. The impact acts when the particle's travel along
// the surface points into the surface it now stands on.
inline plane_vector apply_forces(plane_vector v, const space_vector& surface_velocity, const terrain_slope& slope,
                                 const motion_form& form, float deflection) {
  const float push = form.gravity_step * slope.sine;
  v = {v.x - push * slope.uphill.x, v.y - push * slope.uphill.y};

  const float speed = length_of(v);
  if (speed > 0.0f) {
    const float kept = std::max(speed - form.gravity_step * slope.cosine * form.friction, 0.0f);
    v = {v.x * kept / speed, v.y * kept / speed};
  }

  const space_vector& s = surface_velocity;
  const float travelled = length_of(s);
  const space_vector q = travelled > 0.0f ? space_vector{s.x / travelled, s.y / travelled, s.z / travelled}
                                          : space_vector{0.0f, 0.0f, 0.0f};
  const float c = q.x * slope.normal.x + q.y * slope.normal.y + q.z * slope.normal.z;
  if (c < 0.0f) {
    const float kept_share = (1.0f - deflection) * (1.0f + form.impact_factor * c);
    const float turn = 2.0f * c;
    v = {kept_share * v.x + deflection * (v.x + turn * slope.uphill.x),
         kept_share * v.y + deflection * (v.y + turn * slope.uphill.y)};
  }
  return v;
}

// The planar velocity carried along the surface with its speed kept: its part along the normal taken away, the
// rest scaled back to the planar speed.
inline space_vector along_surface(plane_vector v, const space_vector& n) {
  const float p = v.x * n.x + v.y * n.y;
  const space_vector t{v.x - p * n.x, v.y - p * n.y, -p * n.z};
  const float length = length_of(t);
  if (length == 0.0f) return {0.0f, 0.0f, 0.0f};
  const float speed = length_of(v);
  return {speed * t.x / length, speed * t.y / length, speed * t.z / length};
}

// One step's forces on an active particle at position: updates its velocity and surface velocity and returns the
// mark of its cell with the speed it had; step counts from 0. The position is not moved.
inline cell_mark step_particle(DebrisMotionState& state, const DebrisPosition& position, const motion_grids& grids,
                               const DebrisConstants& constants, const motion_form& form, std::uint32_t step) {
  const plane_vector v = state.velocity;
  const std::size_t row = kernels::saturating_index(position.y * constants.cells_per_unit, grids.n);
  const cell_mark mark{row * grids.n + kernels::saturating_index(position.x * constants.cells_per_unit, grids.n),
                       kept_mark(grids.batch_stamp, step, form.mark_factor * length_of(v))};
  const terrain_slope slope = terrain_slope_of(slope_gradient(grids, constants, position.x, position.y, position.size));
  state.velocity = apply_forces(v, state.surface_velocity, slope, form, constants.parameters.deflection);
  state.surface_velocity = along_surface(state.velocity, slope.normal);
  return mark;
}

// Moves the particle along its surface velocity (the displacement divided by the cell size) and stops it once it
// does not lie in [0, extent]: also where a speed beyond floats made its position not a number. It keeps that
// first outside position.
inline void move_particle(DebrisMotionState& state, DebrisPosition& position, float step, float cell_size,
                          float extent) {
  position.x = position.x + step * state.surface_velocity.x / cell_size;
  position.y = position.y + step * state.surface_velocity.y / cell_size;
  position.z = 0.0f;
  if (!(position.x >= 0.0f && position.y >= 0.0f && position.x <= extent && position.y <= extent)) state.active = false;
}

// Every step of the one-kernel form for one particle; returns the steps it took before it stopped or ran out.
// A particle's later mark in a cell outranks its earlier ones there, so of the steps it stays in one cell only
// the last offers its mark.
inline int run_particle(DebrisMotionState& state, DebrisPosition& position, const motion_grids& grids,
                        const DebrisConstants& constants, float cell_size) {
  const motion_form form = one_kernel_form(constants);
  cell_mark pending{0, unmarked};
  int step = 0;
  for (; step < motion_steps && state.active; ++step) {
    const cell_mark mark = step_particle(state, position, grids, constants, form, static_cast<std::uint32_t>(step));
    if (mark.cell != pending.cell && pending.kept != unmarked) grids.keep(pending.cell, pending.kept);
    pending = mark;
    move_particle(state, position, constants.time_step, cell_size, constants.parameters.extent);
  }
  if (pending.kept != unmarked) grids.keep(pending.cell, pending.kept);
  return step;
}

// The cell size the moves divide by: extent / N, N converted to float.
inline float cell_size_of(const Parameters& params) { return params.extent / static_cast<float>(params.resolution); }

}  // namespace debris

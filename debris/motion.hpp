// Particle motion: what one step does to one particle, as inline functions that the motion kernels run per work
// item and tests call directly. A step marks the particle's cell with its speed, measures the slope under it,
// applies gravity, friction and the impact rule to its planar velocity and carries that velocity along the
// surface; the move then takes it along the surface velocity and stops it once it leaves the domain.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "constants.hpp"
#include "kernels/device_atomic.hpp"
#include "kernels/saturating_conversion.hpp"
#include "records.hpp"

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

// Smaller particles measure the slope over the window of this size.
inline constexpr float smallest_window_size = 0.501f;

// The N x N grids the steps read and write, row-major.
struct motion_grids {
  const float* height;
  float* speed_trail;
  std::uint32_t n;

  float height_at(std::uint32_t row, std::uint32_t column) const {
    return height[static_cast<std::size_t>(row) * n + column];
  }
  // Several particles may mark one cell in the same step: which mark remains is open, but none is torn.
  void mark(std::uint32_t row, std::uint32_t column, float value) const {
    kernels::device_atomic<float>(speed_trail[static_cast<std::size_t>(row) * n + column]).store(value);
  }
};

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

  const float speed = std::sqrt(v.x * v.x + v.y * v.y);
  if (speed > 0.0f) {
    const float kept = std::max(speed - form.gravity_step * slope.cosine * form.friction, 0.0f);
    v = {v.x * kept / speed, v.y * kept / speed};
  }

  const space_vector& s = surface_velocity;
  const float travelled = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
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
  const float length = std::sqrt(t.x * t.x + t.y * t.y + t.z * t.z);
  if (length == 0.0f) return {0.0f, 0.0f, 0.0f};
  const float speed = std::sqrt(v.x * v.x + v.y * v.y);
  return {speed * t.x / length, speed * t.y / length, speed * t.z / length};
}

// One step's forces on an active particle at position: marks its cell with the speed it had, then updates its
// velocity and surface velocity. The position is not moved.
inline void step_particle(DebrisMotionState& state, const DebrisPosition& position, const motion_grids& grids,
                          const DebrisConstants& constants, const motion_form& form) {
  const plane_vector v = state.velocity;
  grids.mark(kernels::saturating_index(position.y * constants.cells_per_unit, grids.n),
             kernels::saturating_index(position.x * constants.cells_per_unit, grids.n),
             form.mark_factor * std::sqrt(v.x * v.x + v.y * v.y));
  const terrain_slope slope = terrain_slope_of(slope_gradient(grids, constants, position.x, position.y, position.size));
  state.velocity = apply_forces(v, state.surface_velocity, slope, form, constants.parameters.deflection);
  state.surface_velocity = along_surface(state.velocity, slope.normal);
}

// Moves the particle along its surface velocity (the displacement divided by the cell size) and stops it once it
// lies outside [0, extent]; it keeps that first outside position.
inline void move_particle(DebrisMotionState& state, DebrisPosition& position, float step, float cell_size,
                          float extent) {
  position.x = position.x + step * state.surface_velocity.x / cell_size;
  position.y = position.y + step * state.surface_velocity.y / cell_size;
  position.z = 0.0f;
  if (position.x < 0.0f || position.y < 0.0f || position.x > extent || position.y > extent) state.active = false;
}

// Every step of the one-kernel form for one particle; returns the steps it took before it stopped or ran out.
inline int run_particle(DebrisMotionState& state, DebrisPosition& position, const motion_grids& grids,
                        const DebrisConstants& constants, float cell_size) {
  const motion_form form = one_kernel_form(constants);
  int step = 0;
  for (; step < motion_steps && state.active; ++step) {
    step_particle(state, position, grids, constants, form);
    move_particle(state, position, constants.time_step, cell_size, constants.parameters.extent);
  }
  return step;
}

// The cell size the moves divide by: extent / N, N converted to float.
inline float cell_size_of(const Parameters& params) {
  return params.extent / static_cast<float>(params.resolution);
}

}  // namespace debris

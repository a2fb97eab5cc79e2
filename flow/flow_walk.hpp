// One downhill random walk of the flow: from a seed point, steps of one cell length along a direction that mixes
// the previous direction, the downhill gradient and a random entry of the direction table, reporting every
// position it records.
#pragma once

#include <cstddef>
#include <cstdint>

#include <sycl/sycl.hpp>

#include "direction_table.hpp"
#include "kernels/kernel_random.hpp"
#include "walk_sampler.hpp"
#include "walk_turn.hpp"

namespace flow {

inline constexpr float inertia = 1.2f;       // 0x3F99999A: weight of the previous direction
inline constexpr float stall_share = 0.08f;  // 0x3DA3D70A: share of the step budget a walk may stall for
inline constexpr float least_stall_limit = 4.0f;

// Walks the seed point start, the walk with index index (its random numbers depend on seed + index alone), for
// at most steps - 1 recorded positions (steps of 0 or 1 set no limit), calling visit(row, column) at each. A walk
// ends on leaving the grid, on reaching its budget, or when more than max(0.08 steps, 4) of its passes did not
// descend. A start outside or on flat ground (or NaN slope) records nothing.
//
// Choices: the first pass has no earlier height, so it never counts as a stall; a new direction of zero length
// (or NaN) keeps the previous one, as flat ground does. A NaN height counts as a stall, so every walk ends.
template <typename Visit>
void flow_walk(const walk_grid& grid, const sycl::vec<float, 2>* directions, sycl::vec<float, 2> start,
               std::uint32_t index, std::uint32_t seed, std::uint32_t steps, const Visit& visit) {
  float x = start.x(), y = start.y();
  if (!grid.inside(x, y)) return;
  const kernels::height_sample first = grid.sample(x, y);
  const float first_length = kernels::gradient_length(first);
  if (!(first_length > 0.0f)) return;
  float dx = -first.gx / first_length, dy = -first.gy / first_length;

  std::uint32_t state = kernel_random::start_state(seed + index);
  kernel_random::advance(state);
  const float stall_limit = sycl::fmax(stall_share * static_cast<float>(steps), least_stall_limit);
  const float last_pass = static_cast<float>(steps - 1u);
  float passes = 0.0f, stalls = 0.0f;
  float current = first.height, previous = first.height;
  for (;;) {
    visit(static_cast<std::size_t>(y), static_cast<std::size_t>(x));
    x += dx;
    y += dy;
    if (!grid.inside(x, y)) return;
    if (passes > 0.0f && !(current < previous)) stalls += 1.0f;
    const std::uint32_t raw = kernel_random::raw_draw(state);
    const kernels::height_sample next = grid.sample(x, y);
    const float length = kernels::gradient_length(next);
    if (length > 0.0f)
      turn<turn_order::table_entry_first>(dx, dy, inertia, next, length, directions[raw & direction_mask]);
    previous = current;
    current = next.height;
    passes += 1.0f;
    if (passes == last_pass || stalls > stall_limit) return;
  }
}

}  // namespace flow

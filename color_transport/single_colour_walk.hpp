// One single colour walk: the colour walk's simpler sibling, which draws no random numbers, carries its start cell's
// colour to the end and turns through the direction table in a fixed order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include <sycl/sycl.hpp>

#include "flow/drainage.hpp"
#include "kernels/bilinear_sample.hpp"
#include "walk_steps.hpp"

namespace color_transport {

inline constexpr float single_walk_stall_share = 0.3f;  // 0x3E99999A: of the walk length, in stalls

// Walks from start, the walk with index index, calling deposit(row, column, c1, c2, c3) with the start cell's colour
// at every cell it stands on. length_factors, a grid of the heights' range or null for none, scales the step budget
// B = m x walk_length by its value m at the start cell: a walk records at most floor(B) + 1 cells, so B < 1 records
// the start cell alone and a NaN B sets no limit; it also ends on leaving the grid (a NaN position leaves it) or at its
// (max(trunc(0.3 walk_length), 4) + 1)-th step that does not descend. A start outside or on flat ground deposits
// nothing. The k-th move's new direction takes table entry (index + k) AND 31; walk_length lies in [0, 2^24].
//
// Choice: a new direction of zero length (or NaN) keeps the previous one, as flat ground does.
template <typename Deposit>
void single_colour_walk(const flow::walk_grid& heights, const colour_channels& colours, const float* length_factors,
                        const sycl::vec<float, 2>* directions, sycl::vec<float, 2> start, std::uint32_t index,
                        float walk_length, const Deposit& deposit) {
  const std::optional<walk_start> begun = start_downhill(heights, start);
  if (!begun) return;
  walker w = begun->at;
  const colour carried = colour_at(colours, w.cell(heights));
  const float step_budget = length_factor(length_factors, heights, w) * walk_length;
  const std::int32_t stalls_allowed = stall_limit(single_walk_stall_share, walk_length);

  std::uint32_t moves = 0, entry = index;
  std::int32_t stalls = 0;
  float current = begun->height;
  for (;;) {
    deposit(w.row(), w.column(), carried.c1, carried.c2, carried.c3);
    w.move();
    if (!heights.inside(w.x, w.y)) return;
    entry = (entry + 1u) & flow::direction_mask;
    const kernels::height_sample here = heights.sample(w.x, w.y);
    const float length = kernels::gradient_length(here);
    if (length > 0.0f) w.steer<turn_order::table_entry_first>(here, length, directions[entry]);
    ++moves;
    if (here.height >= current) ++stalls;
    current = here.height;
    if (step_budget < static_cast<float>(moves) || stalls > stalls_allowed) return;
  }
}

}  // namespace color_transport

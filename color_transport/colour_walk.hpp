// One colour walk: a walker that moves downhill over the working heights one cell length per step, picks up the
// colours of the cell it stands on at random distances and deposits the colour it carries at every cell it passes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include <sycl/sycl.hpp>

#include "flow/drainage.hpp"
#include "kernels/bilinear_sample.hpp"
#include "kernels/kernel_random.hpp"
#include "walk_steps.hpp"

namespace color_transport {

inline constexpr float colour_walk_stall_share = 0.2f;  // 0x3E4CCCCD: of the walk length, in stalls

// What every colour walk of a launch shares, set up on the host.
struct colour_walk_constants {
  std::uint32_t seed;
  float walk_length;          // L, in (0, 2^24]
  float resample_distance;    // D: a pick-up falls due D x draw steps after the one before
  bool no_random_directions;  // walks follow the slope and their own inertia only
};

// D for a grid of rows rows: rows x 0.006783655 x (e^(5 a) - 1), plus (a - 0.95)^2 x 400 x rows from a = 0.95 on;
// 0 at a transport amount a of 0, negative below, about 2 x rows at 1.
float resample_distance(float rows, float transport_amount);

// Walks from start, the walk with index index (its random numbers depend on seed + index alone), calling
// deposit(row, column, c1, c2, c3) with the carried colour at every cell it stands on. length_factors, a grid of the
// heights' range or null for none, scales the step budget by its value m at the start cell: a walk deposits at most
// ceil(m x L - 1) times and at least once (once for m <= 0, no limit for a NaN m); it ends on reaching that budget,
// on leaving the grid (a NaN position leaves it) or at its (max(trunc(0.2 L), 4) + 1)-th step that does not descend.
// A start outside or on flat ground deposits nothing. The carried colour starts as the start cell's; when the moves
// made reach the next pick-up step, the walk takes the colours of the cell it has just deposited on and sets the next
// pick-up D x draw steps further (the first lies D x draw from 0). With D <= 0 it picks up at every step: each deposit
// after the first carries the colour of the cell before. directions, the table of 32 entries, is read only without
// no_random_directions.
//
// Choice: a new direction of zero length (or NaN) keeps the previous one, as flat ground does.
template <typename Deposit>
void colour_walk(const flow::walk_grid& heights, const colour_channels& colours, const float* length_factors,
                 const sycl::vec<float, 2>* directions, sycl::vec<float, 2> start, std::uint32_t index,
                 const colour_walk_constants& constants, const Deposit& deposit) {
  const std::optional<walk_start> begun = start_downhill(heights, start);
  if (!begun) return;
  walker w = begun->at;
  const float step_budget = sycl::fma(length_factor(length_factors, heights, w), constants.walk_length, -1.0f);
  const std::int32_t stalls_allowed = stall_limit(colour_walk_stall_share, constants.walk_length);

  std::uint32_t state = kernel_random::start_state(constants.seed + index);
  kernel_random::advance(state);
  kernel_random::advance(state);
  float next_pick_up = constants.resample_distance * kernel_random::value(state);
  colour carried = colour_at(colours, w.cell(heights));
  float steps = 0.0f, previous = begun->height;
  std::int32_t stalls = 0;
  for (;;) {
    deposit(w.row(), w.column(), carried.c1, carried.c2, carried.c3);
    if (steps >= next_pick_up) {
      carried = colour_at(colours, w.cell(heights));
      next_pick_up = sycl::fma(kernel_random::draw(state), constants.resample_distance, next_pick_up);
    }
    w.move();
    if (!heights.inside(w.x, w.y)) return;
    kernel_random::advance(state);
    const kernels::height_sample here = heights.sample(w.x, w.y);
    const float length = kernels::gradient_length(here);
    if (length > 0.0f)
      w.steer<turn_order::table_entry_last>(here, length,
                                            constants.no_random_directions
                                                ? sycl::vec<float, 2>{0.0f, 0.0f}
                                                : directions[kernel_random::raw_value(state) & flow::direction_mask]);
    steps += 1.0f;
    if (here.height >= previous) ++stalls;
    previous = here.height;
    if (steps >= step_budget || stalls > stalls_allowed) return;
  }
}

}  // namespace color_transport

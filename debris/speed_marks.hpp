// Speed marks: which of the marks that land in one cell of speed_trail a run keeps. A cell keeps the mark of the
// latest step of the latest batch that marked it, and of the marks of one step the largest. Particles of a batch
// take their steps in work-items that run in any order, so "the last mark written" would depend on the threads;
// this order does not. As one 64-bit number, (batch, step, mark bits), it is the numbers' order: a cell is an
// atomic maximum over a grid of such numbers, and the kept marks go into speed_trail once, after the last batch.
#pragma once

#include <bit>
#include <cstdint>

#include "kernels/device_atomic.hpp"

namespace debris {

// Bits of a kept mark: the batch above the step above the mark. A run has at most ceil((2^32 - 1) / 1024) = 2^22
// batches, a batch at most 2000 steps (the two-kernel form's passes), counted from 1 so that 0 is "no mark"; a
// mark, 0.001 or 0.01 x a speed, is never negative, so its sign bit is left out.
inline constexpr int mark_bits = 31;
inline constexpr int step_bits = 11;
inline constexpr std::uint64_t unmarked = 0;

// What the marks of one batch's steps carry above their step.
inline std::uint64_t batch_stamp(std::uint64_t batch_index) { return batch_index << (mark_bits + step_bits); }

// The number a cell compares for the mark of the given step (0 for the first) of the batch of batch_stamp.
inline std::uint64_t kept_mark(std::uint64_t stamp, std::uint32_t step, float mark) {
  return stamp | std::uint64_t{step + 1} << mark_bits | (std::bit_cast<std::uint32_t>(mark) & 0x7FFFFFFFu);
}

// The mark a kept number holds.
inline float mark_of(std::uint64_t kept) {
  return std::bit_cast<float>(static_cast<std::uint32_t>(kept) & 0x7FFFFFFFu);
}

// Keeps the larger of a cell's number and kept, whichever work-item comes first.
inline void keep_mark(std::uint64_t& cell, std::uint64_t kept) {
  kernels::device_atomic<std::uint64_t>(cell).fetch_max(kept);
}

// A cell of speed_trail after the run: its kept mark, or what the caller left there where nothing marked it.
inline float trail_cell(std::uint64_t kept, float before) { return kept == unmarked ? before : mark_of(kept); }

}  // namespace debris

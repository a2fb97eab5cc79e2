// Work amounts: the running totals that give every footprint cell of a batch one index of a single flat range,
// and the part of that range a run of particles owns.
#pragma once

#include <cstdint>

#include "records.hpp"

namespace debris {

// The host step after the footprint kernel: work_sums[i] = work[0] + ... + work[i] for i < count. 64-bit, as a
// batch of large rocks holds more than 2^32 cells.
inline void accumulate_work(const DebrisParticle* particles, std::uint64_t* work_sums, std::uint32_t count) {
  std::uint64_t sum = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    sum += particles[i].work;
    work_sums[i] = sum;
  }
}

// The work indices of particles first to first + count - 1: from work_offset on, total_work of them.
struct work_amount {
  std::uint64_t total_work;
  std::uint64_t work_offset;
};

// Particle p owns the indices from work_sums[p - 1] (0 for p = 0) up to work_sums[p] - 1, so a run of particles
// owns those between the totals before its first and at its last. No particles own nothing.
inline work_amount work_amount_of(const std::uint64_t* work_sums, std::uint32_t count, std::uint32_t first) {
  const std::uint64_t offset = first == 0 ? 0 : work_sums[first - 1];
  return {count == 0 ? 0 : work_sums[first + count - 1] - offset, offset};
}

}  // namespace debris

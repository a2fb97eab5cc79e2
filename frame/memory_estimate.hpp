// The device memory estimate of a run over a grid, as the frame's memory check and notices take it: saturated at
// the top of the 64-bit range, so that a grid too large to hold never looks like a small run.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

// The bytes of a width x height grid at numerator / denominator bytes per cell, rounded down, or the largest
// 64-bit value when they do not fit. A size below zero counts as zero; numerator and denominator are at least 1
// and below 2^32.
constexpr std::uint64_t grid_memory_estimate(std::int32_t width, std::int32_t height, std::uint64_t numerator,
                                             std::uint64_t denominator = 1) {
  const std::uint64_t cells =
      static_cast<std::uint64_t>(std::max(width, 0)) * static_cast<std::uint64_t>(std::max(height, 0));
  // cells x numerator / denominator, taken apart so that no step wraps: whole x numerator + part x numerator /
  // denominator, with part below the denominator.
  const std::uint64_t whole = cells / denominator;
  const std::uint64_t part = cells % denominator * numerator / denominator;
  constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
  return whole > (most - part) / numerator ? most : whole * numerator + part;
}

// What the refusals of records and grids ask of values: whether they lie within a range. A grid is read in one
// pass over the caller's memory on the host, before any device work, and never written.
#pragma once

#include <cstddef>
#include <cstdint>

// Whether a width x height grid of at least one cell has fewer than 2^31 cells, so that 32-bit indices reach all.
inline bool fewer_than_2_31_cells(std::int32_t width, std::int32_t height) {
  return std::int64_t{width} * height <= INT32_MAX;
}

// Whether value lies within [low, high]; NaN lies within no range.
inline bool within(float value, float low, float high) { return value >= low && value <= high; }

// Whether every one of the rows x columns values at grid lies within [low, high].
inline bool all_within(const float* grid, std::int64_t rows, std::int64_t columns, float low, float high) {
  const std::size_t count = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
  // No early exit, so that the loop vectorises.
  bool within_range = true;
  for (std::size_t i = 0; i < count; ++i) within_range &= (grid[i] >= low) & (grid[i] <= high);
  return within_range;
}

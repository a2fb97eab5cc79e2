// How deep a pyramid of halved grids can go.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

namespace resampling {

// The most halvings (rounding down) of a rows x columns grid that keep at least smallest_side (>= 1) rows and
// columns.
constexpr int halvings_keeping(std::int64_t smallest_side, std::int64_t rows, std::int64_t columns) {
  const std::int64_t shorter_side = std::min(rows, columns);
  if (shorter_side < smallest_side) return 0;
  return static_cast<int>(std::bit_width(static_cast<std::uint64_t>(shorter_side / smallest_side))) - 1;
}

// The most halvings that keep at least 2 rows and 2 columns: the levels a pyramid can build below its root, as a
// smaller level leaves nothing to upsample from.
constexpr int deepest_pyramid(std::int64_t rows, std::int64_t columns) { return halvings_keeping(2, rows, columns); }

}  // namespace resampling

// The top filled level of every lattice column, and its maximum over each column's 3 x 3 neighbourhood: where the
// top surface starts its downward scan.
#pragma once

#include <cstdint>

namespace cellular3d {

// A column without a filled cell: one below the lowest level.
inline constexpr std::int32_t empty_column = -3;

// Whether a cell's weight fills it: not 0, and not NaN either.
inline bool fills(float weight) { return weight != 0.0f && weight == weight; }

// The level of the topmost filled cell of lattice column (xi, yi) (array coordinates, from 0), or empty_column.
inline std::int32_t column_top_of(const float* weights, std::int32_t cx, std::int32_t cy, std::int32_t cz,
                                  std::int32_t yi, std::int32_t xi) {
  std::int32_t k = cz;
  for (; k >= 1; --k)
    if (fills(weights[(static_cast<std::int64_t>(k - 1) * cy + yi) * cx + xi])) break;
  return k - 3;
}

// The largest column_top of the column in row r and column c and its neighbours inside the grid.
inline std::int32_t column_top_max_of(const std::int32_t* column_top, std::int32_t cx, std::int32_t cy, std::int32_t r,
                                      std::int32_t c) {
  std::int32_t m = INT32_MIN;
  for (std::int32_t rn = r - 1; rn <= r + 1; ++rn)
    for (std::int32_t cn = c - 1; cn <= c + 1; ++cn)
      if (rn >= 0 && rn < cy && cn >= 0 && cn < cx) {
        const std::int32_t top = column_top[static_cast<std::int64_t>(rn) * cx + cn];
        m = top > m ? top : m;
      }
  return m;
}

}  // namespace cellular3d

// The clamped 3 x 3 neighbourhood of a cell in a row-major grid, and the row loop that visits it: at the grid's
// edges a repeated row or column stands in for the missing one.
#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "simd/loop_hints.hpp"

namespace stencils {

// Row r of a rows x columns grid and the rows above and below it, clamped at the grid's top and bottom.
struct clamped_rows {
  const float* above;
  const float* row;
  const float* below;

  clamped_rows(const float* grid, std::int64_t r, std::int64_t rows, std::int64_t columns)
      : above(grid + (r > 0 ? r - 1 : 0) * columns),
        row(grid + r * columns),
        below(grid + (r + 1 < rows ? r + 1 : r) * columns) {}

  // Column c of the row dr (-1, 0 or 1) rows away.
  float at(int dr, std::int64_t c) const { return dr < 0 ? above[c] : dr > 0 ? below[c] : row[c]; }
};

// A cell and its eight neighbours, by offset (rows down, columns right) or by compass name, north being the row
// above.
struct window {
  float v[3][3];

  float at(int dr, int dc) const { return v[dr + 1][dc + 1]; }
  float nw() const { return v[0][0]; }
  float n() const { return v[0][1]; }
  float ne() const { return v[0][2]; }
  float w() const { return v[1][0]; }
  float centre() const { return v[1][1]; }
  float e() const { return v[1][2]; }
  float sw() const { return v[2][0]; }
  float s() const { return v[2][1]; }
  float se() const { return v[2][2]; }
};

// The window of column c whose neighbouring columns are left and right.
[[gnu::always_inline]] inline window window_at(const clamped_rows& grid, std::int64_t left, std::int64_t c,
                                               std::int64_t right) {
  return {{{grid.above[left], grid.above[c], grid.above[right]},
           {grid.row[left], grid.row[c], grid.row[right]},
           {grid.below[left], grid.below[c], grid.below[right]}}};
}

// Calls cell(c, left, right, interior) for every column c of row r, with the neighbouring columns clamped into
// the grid. interior is std::true_type for the cells off the grid's outermost ring, which run as one vector loop
// with unclamped neighbours, and std::false_type for the others.
template <typename Cell>
[[gnu::always_inline]] inline void for_each_cell_in_row(std::int64_t r, std::int64_t rows, std::int64_t columns,
                                                        const Cell& cell) {
  const auto ring_cell = [&](std::int64_t c) __attribute__((always_inline)) {
    cell(c, std::max<std::int64_t>(c, 1) - 1, std::min(c + 1, columns - 1), std::false_type{});
  };
  if (r == 0 || r == rows - 1 || columns < 3) {
    for (std::int64_t c = 0; c < columns; ++c) ring_cell(c);
    return;
  }
  ring_cell(0);
  // The grids a row loop reads and writes never overlap; the checks that tell the vectoriser so are cheap next to
  // a row.
  SIMD_VECTORISED_LOOP
  for (std::int64_t c = 1; c < columns - 1; ++c) cell(c, c - 1, c + 1, std::true_type{});
  ring_cell(columns - 1);
}

}  // namespace stencils

// Coarse-to-fine upsampling of the pyramids: the value of a coarse grid at a fine cell is the bilinear blend
// (9, 3, 3, 1) / 16 of the four coarse cells nearest to it.
#pragma once

#include <algorithm>
#include <cstddef>

#include <sycl/sycl.hpp>

namespace resampling {

// The four coarse cells that a fine cell (y, x) blends: the centre (y / 2, x / 2) and the neighbouring coarse
// row and column on the fine cell's side (before the centre for an even index, after it for an odd one).
// Every index lies inside the coarse grid: the neighbours are clamped to its edges, and so is the centre, which
// the last row or column of an odd-sized fine grid would otherwise place one past the coarse grid.
struct coarse_taps {
  std::size_t row, column;                      // centre
  std::size_t neighbour_row, neighbour_column;  // clamped neighbours

  coarse_taps(std::size_t y, std::size_t x, std::size_t coarse_rows, std::size_t coarse_columns)
      : row(sycl::min(y / 2, coarse_rows - 1)),
        column(sycl::min(x / 2, coarse_columns - 1)),
        neighbour_row(clamped_neighbour(y, coarse_rows)),
        neighbour_column(clamped_neighbour(x, coarse_columns)) {}

  // The taps of the same fine row at other coarse columns.
  coarse_taps with_columns(std::size_t centre, std::size_t neighbour) const {
    coarse_taps taps = *this;
    taps.column = centre;
    taps.neighbour_column = neighbour;
    return taps;
  }

 private:
  static std::size_t clamped_neighbour(std::size_t fine, std::size_t coarse_count) {
    const std::size_t centre = fine / 2;
    if (fine % 2 == 0) return centre == 0 ? 0 : sycl::min(centre - 1, coarse_count - 1);
    return sycl::min(centre + 1, coarse_count - 1);
  }
};

// How the sum 9 c + 3 r + 3 k + d is rounded (c centre, r and k the row and column neighbours, d the diagonal).
enum class upsample_rounding {
  fused,         // fma(3, r + k, fma(9, c, d))
  separate,      // 3 (r + k) + (9 c + d), every product and sum rounded on its own
  centre_first,  // (9 c + 3 (r + k)) + d, every product and sum rounded on its own
};

// 16 times the upsampled value of grid at the fine cell whose taps are given; grid(row, column) reads a cell.
template <upsample_rounding Rounding, typename Grid>
float upsample_sum(const Grid& grid, const coarse_taps& taps) {
  const float centre = grid(taps.row, taps.column);
  const float diagonal = grid(taps.neighbour_row, taps.neighbour_column);
  const float sides = grid(taps.neighbour_row, taps.column) + grid(taps.row, taps.neighbour_column);
  if constexpr (Rounding == upsample_rounding::fused) {
    return sycl::fma(3.0f, sides, sycl::fma(9.0f, centre, diagonal));
  } else if constexpr (Rounding == upsample_rounding::separate) {
    return 3.0f * sides + (9.0f * centre + diagonal);
  } else {
    return (9.0f * centre + 3.0f * sides) + diagonal;
  }
}

// Calls cell(x, taps) for every column x of fine row y, of a fine grid columns wide over a coarse grid of
// coarse_rows x coarse_columns. The column pairs (2k, 2k + 1) whose neighbours k - 1 and k + 1 lie inside the
// coarse grid run as one loop, which vectorises; the columns at the edges take clamped taps.
template <typename Cell>
[[gnu::always_inline]] inline void for_each_fine_cell_in_row(std::size_t y, std::size_t columns,
                                                             std::size_t coarse_rows, std::size_t coarse_columns,
                                                             const Cell& cell) {
  const auto clamped = [&](std::size_t x) __attribute__((always_inline)) {
    cell(x, coarse_taps(y, x, coarse_rows, coarse_columns));
  };
  const coarse_taps row(y, 0, coarse_rows, coarse_columns);
  const std::size_t pairs_end = std::max<std::size_t>(coarse_columns, 2) - 1;  // pairs 1 .. pairs_end - 1
  for (std::size_t x = 0; x < std::min<std::size_t>(columns, 2); ++x) clamped(x);
  for (std::size_t k = 1; k < pairs_end; ++k) {
    cell(2 * k, row.with_columns(k, k - 1));
    cell(2 * k + 1, row.with_columns(k, k + 1));
  }
  for (std::size_t x = 2 * pairs_end; x < columns; ++x) clamped(x);
}

inline constexpr float upsample_normalisation = 0.0625f;  // 1 / 16, the sum of the weights

}  // namespace resampling

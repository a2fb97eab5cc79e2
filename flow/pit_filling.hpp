// Pit filling: a pass raises every cell that lies at or below the second-lowest of its neighbours to that
// neighbour's height and, where a fill mask is given, marks it there with 1.0. Every cell sees the heights from
// before the pass, so a pass writes a second grid and copies it back.
#pragma once

#include <bit>
#include <cstdint>
#include <type_traits>

#include <sycl/sycl.hpp>

#include "stencils/neighbourhood.hpp"

namespace flow {

// The start of the two lowest neighbours, which stands for "none yet": the largest finite float.
inline constexpr float no_neighbour = std::bit_cast<float>(0x7F7FFFFFu);

// A mark of the fill mask: the cell was raised, or already stood at its threshold.
inline constexpr float fill_mark = 1.0f;

// What a pass gives one cell: its new height, and whether the mask marks it.
struct filled_cell {
  float height;
  bool marked;
};

// The height a cell is raised to: its second-lowest neighbour (repeated values counting separately), or its
// only one. A cell without neighbours gets no_neighbour.
class pit_threshold {
 public:
  // Branch-free, so that the row's interior loop vectorises; a NaN neighbour takes second's place.
  [[gnu::always_inline]] void add(float v) {
    const bool lowest_so_far = v < lowest_;
    second_ = lowest_so_far ? lowest_ : v >= second_ ? second_ : v;
    lowest_ = lowest_so_far ? v : lowest_;
  }
  [[gnu::always_inline]] float value() const { return second_ == no_neighbour ? lowest_ : second_; }

 private:
  float lowest_ = no_neighbour;
  float second_ = no_neighbour;
};

// A cell of height h and its threshold. A NaN height or threshold keeps h and marks nothing.
[[gnu::always_inline]] inline filled_cell fill_pit(float h, float threshold) {
  const bool marked = h <= threshold;
  return {marked ? threshold : h, marked};
}

// The threshold of column c among the rows of grid, over the neighbours at row offsets top .. bottom and column
// offsets left .. right (each -1 or 0, 0 or 1), visited row by row. Missing neighbours are left out, never
// replaced by the cell's edge.
[[gnu::always_inline]] inline float threshold_at(const stencils::clamped_rows& grid, std::int64_t c, int top,
                                                 int bottom, int left, int right) {
  pit_threshold threshold;
  for (int dr = top; dr <= bottom; ++dr)
    for (int dc = left; dc <= right; ++dc)
      if (dr != 0 || dc != 0) threshold.add(grid.at(dr, c + dc));
  return threshold.value();
}

// The threshold of cell (r, c) of a rows x columns grid over the neighbours inside the grid: 8 off the edges, 5
// on an edge, 3 in a corner, 1 or 2 in a grid of one row or column.
[[gnu::always_inline]] inline float threshold_inside(const stencils::clamped_rows& grid, std::int64_t rows,
                                                     std::int64_t columns, std::int64_t r, std::int64_t c) {
  return threshold_at(grid, c, r > 0 ? -1 : 0, r + 1 < rows ? 1 : 0, c > 0 ? -1 : 0, c + 1 < columns ? 1 : 0);
}

// What a pass gives cell (r, c) of a rows x columns row-major grid.
inline filled_cell fill_pit_at(const float* heights, std::int64_t rows, std::int64_t columns, std::int64_t r,
                               std::int64_t c) {
  const stencils::clamped_rows grid(heights, r, rows, columns);
  return fill_pit(grid.row[c], threshold_inside(grid, rows, columns, r, c));
}

// Row r of a pass: new heights into filled, marks into fill_mask unless it is null. The grids do not overlap.
inline void fill_pits_row(const float* heights, float* filled, float* fill_mask, std::int64_t rows,
                          std::int64_t columns, std::int64_t r) {
  const stencils::clamped_rows grid(heights, r, rows, columns);
  float* filled_row = filled + r * columns;
  const auto row_with = [=](auto mark) __attribute__((always_inline)) {
    const auto cell = [=](std::int64_t c, std::int64_t, std::int64_t, auto interior) __attribute__((always_inline)) {
      const float threshold =
          decltype(interior)::value ? threshold_at(grid, c, -1, 1, -1, 1) : threshold_inside(grid, rows, columns, r, c);
      const filled_cell result = fill_pit(grid.row[c], threshold);
      filled_row[c] = result.height;
      mark(c, result.marked);
    };
    stencils::for_each_cell_in_row(r, rows, columns, cell);
  };
  if (fill_mask == nullptr) {
    row_with([](std::int64_t, bool) {});
  } else {
    float* mask_row = fill_mask + r * columns;
    // Unmarked cells keep their value; writing it back lets the loop vectorise.
    row_with([=](std::int64_t c, bool marked)
                 __attribute__((always_inline)) { mask_row[c] = marked ? fill_mark : mask_row[c]; });
  }
}

// One pass on the queue, without waiting: the raise kernel writes scratch (and marks fill_mask when it is not
// null), then a copy kernel brings scratch back into heights. The grids have the same range; scratch equals
// heights afterwards.
void fill_pits_pass(sycl::queue& queue, sycl::buffer<float, 2>& heights, sycl::buffer<float, 2>& scratch,
                    sycl::buffer<float, 2>* fill_mask);

// passes passes with the same result and marks, heights and scratch taking turns as the grid read, so that each
// pass is one kernel; an odd count ends with one copy kernel into heights. Afterwards scratch holds the grid of
// the pass before the last one (after an even count) or the result (after an odd count).
void fill_pits_passes(sycl::queue& queue, sycl::buffer<float, 2>& heights, sycl::buffer<float, 2>& scratch,
                      sycl::buffer<float, 2>* fill_mask, int passes);

}  // namespace flow

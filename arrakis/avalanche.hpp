// Avalanche sub-steps: sand on slopes steeper than a threshold slides to lower neighbours. What one cell sheds,
// and to whom, as inline functions that the scatter kernel (moves added into sand_delta) and the fused gather
// kernel (each cell collects its neighbours' moves) share, and that tests call directly.
#pragma once

#include <algorithm>
#include <cstdint>

#include "stencils/neighbour_order.hpp"

namespace arrakis {

// What a sub-step is handed: the slope a move needs and whether it is one of the two final, halved sub-steps.
struct avalanche_rule {
  float threshold;
  bool final_substep;
};

// The neighbours in the order a cell visits them: column by column, from the column on the left.
using avalanche_order = stencils::columns_first;

inline constexpr float steep_weight = 0.6f;   // of the slope above zero
inline constexpr float excess_weight = 0.4f;  // of the slope above the threshold
inline constexpr float final_amount_factor = 0.5f;

// The weight of a slope (a diagonal one already scaled): zero unless it exceeds the threshold.
inline float slide_weight(float slope, float threshold) {
  const float d = slope > threshold ? slope : 0.0f;
  return steep_weight * std::max(d, 0.0f) + excess_weight * std::max(d - threshold, 0.0f);
}

// The weight of neighbour N seen from a cell at height h. A neighbour outside the grid weighs 0, which no sum or
// maximum below can tell from skipping it.
template <typename N>
[[gnu::always_inline]] inline float neighbour_weight(float h, float neighbour_height, float threshold) {
  const float drop = h - neighbour_height;
  return slide_weight(N::dr != 0 && N::dc != 0 ? drop * stencils::diagonal_weight : drop, threshold);
}

// What a cell sheds: the amount and the sum of its neighbours' weights (zero: nothing moves).
struct avalanche_shed {
  float amount;
  float total;
};

inline float shed_amount(float total, float largest, float sand, const avalanche_rule& rule) {
  // largest / (largest / total + 1) is largest x total / (largest + total): half the weight of a single lower
  // neighbour, k / (k + 1) of one of k equal ones.
  float a = total > 0.0f ? std::min(largest / (largest / total + 1.0f), sand) : 0.0f;
  if (rule.final_substep) a *= final_amount_factor;
  return a;
}

// The 3 x 3 neighbourhood of cell (x, y) in a grid of columns x rows, row-major with 64-bit offsets. Interior
// states that every neighbour lies in the grid, so that the checks vanish where it is known.
template <bool Interior = false>
struct avalanche_cell {
  const float* height;
  std::int64_t columns, rows, x, y;

  template <typename N>
  bool inside() const {
    if constexpr (Interior) return true;
    const std::int64_t nx = x + N::dc, ny = y + N::dr;
    return nx >= 0 && nx < columns && ny >= 0 && ny < rows;
  }
  template <typename N>
  float height_of() const {
    return height[(y + N::dr) * columns + (x + N::dc)];
  }
  // The weight of neighbour N, 0 outside the grid.
  template <typename N>
  [[gnu::always_inline]] float weight(float h, float threshold) const {
    return inside<N>() ? neighbour_weight<N>(h, height_of<N>(), threshold) : 0.0f;
  }
  float centre() const { return height[y * columns + x]; }
  std::int64_t offset() const { return y * columns + x; }
  template <typename N>
  std::int64_t offset_of() const {
    return (y + N::dr) * columns + (x + N::dc);
  }
};

// The weights of the eight neighbours in visiting order, their sum and the largest.
struct avalanche_weights {
  float w[8];
  float total = 0.0f;
  float largest = 0.0f;
};

template <typename Cell>
[[gnu::always_inline]] inline avalanche_weights weights_of(const Cell& cell, float threshold) {
  avalanche_weights s;
  const float h = cell.centre();
  int k = 0;
  [&]<typename... N>(stencils::neighbour_order<N...>) {
    ((s.w[k] = cell.template weight<N>(h, threshold), s.total += s.w[k],
      s.largest = s.w[k] > s.largest ? s.w[k] : s.largest, ++k),
     ...);
  }(avalanche_order{});
  return s;
}

// What the cell sheds to its neighbours together.
template <typename Cell>
[[gnu::always_inline]] inline avalanche_shed shed_of(const Cell& cell, const float* sand, const avalanche_rule& rule) {
  const avalanche_weights s = weights_of(cell, rule.threshold);
  return {shed_amount(s.total, s.largest, sand[cell.offset()], rule), s.total};
}

// The share of a cell's shed that its neighbour N receives, where weight is the neighbour's weight seen from it.
inline float moved_share(const avalanche_shed& shed, float weight) {
  return weight > 0.0f ? (shed.amount * weight) / shed.total : 0.0f;
}

// The scatter form of one cell: add(offset, value) receives each neighbour's share of the amount, in visiting
// order, and then the cell's own loss (also when nothing moves).
template <typename Cell, typename Add>
[[gnu::always_inline]] inline void scatter_avalanche(const Cell& cell, const float* sand, const avalanche_rule& rule,
                                                     const Add& add) {
  const avalanche_weights s = weights_of(cell, rule.threshold);
  const avalanche_shed shed{shed_amount(s.total, s.largest, sand[cell.offset()], rule), s.total};
  if (shed.total > 0.0f) {
    int k = 0;
    [&]<typename... N>(stencils::neighbour_order<N...>) {
      ((s.w[k] > 0.0f ? add(cell.template offset_of<N>(), moved_share(shed, s.w[k])) : void(), ++k), ...);
    }(avalanche_order{});
  }
  add(cell.offset(), -shed.amount);
}

}  // namespace arrakis

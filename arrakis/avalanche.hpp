// Avalanche sub-steps: sand on slopes steeper than a threshold slides to lower neighbours. What one cell sheds,
// and to whom, as inline functions that the scatter kernel (moves added into sand_delta) and the fused gather
// kernel (each cell collects its neighbours' moves) share, and that tests call directly.
#pragma once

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

// The larger and the smaller of a and b as std::max and std::min choose them, for a float and for eight at once.
template <typename F>
[[gnu::always_inline]] inline F larger(F a, F b) {
  return a < b ? b : a;
}
template <typename F>
[[gnu::always_inline]] inline F smaller(F a, F b) {
  return b < a ? b : a;
}

// The weight of a slope (a diagonal one already scaled): zero unless it exceeds the threshold. F is a float, or
// simd::float8 for eight cells at once. ThresholdAtLeastZero states a threshold of 0 or more: a slope above it
// and its excess are then above zero, and the same bits come without the two maxima.
template <bool ThresholdAtLeastZero = false, typename F>
[[gnu::always_inline]] inline F slide_weight(F slope, float threshold) {
  const F zero = F(0.0f);
  if constexpr (ThresholdAtLeastZero) {
    return slope > threshold ? steep_weight * slope + excess_weight * (slope - threshold) : zero;
  } else {
    const F d = slope > threshold ? slope : zero;
    return steep_weight * larger(d, zero) + excess_weight * larger(d - threshold, zero);
  }
}

// The weight of neighbour N seen from a cell at height h. A neighbour outside the grid weighs 0, which no sum or
// maximum below can tell from skipping it.
template <typename N, bool ThresholdAtLeastZero = false, typename F>
[[gnu::always_inline]] inline F neighbour_weight(F h, F neighbour_height, float threshold) {
  const F drop = h - neighbour_height;
  return slide_weight<ThresholdAtLeastZero>(N::dr != 0 && N::dc != 0 ? drop * stencils::diagonal_weight : drop,
                                            threshold);
}

// What a cell sheds: the amount and the sum of its neighbours' weights (zero: nothing moves).
struct avalanche_shed {
  float amount;
  float total;
};

template <typename F>
[[gnu::always_inline]] inline F shed_amount(F total, F largest, F sand, const avalanche_rule& rule) {
  // largest / (largest / total + 1) is largest x total / (largest + total): half the weight of a single lower
  // neighbour, k / (k + 1) of one of k equal ones.
  const F zero = F(0.0f);
  F a = total > 0.0f ? smaller(largest / (largest / total + 1.0f), sand) : zero;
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
template <typename F>
struct avalanche_weights {
  F w[8];
  F total = F(0.0f);
  F largest = F(0.0f);
};

// Cell is avalanche_cell, or a row of eight cells whose centre() and weight<N>() are vectors.
template <typename Cell>
[[gnu::always_inline]] inline auto weights_of(const Cell& cell, float threshold) {
  using F = decltype(cell.centre());
  avalanche_weights<F> s;
  const F h = cell.centre();
  int k = 0;
  [&]<typename... N>(stencils::neighbour_order<N...>) __attribute__((always_inline)) {
    ((s.w[k] = cell.template weight<N>(h, threshold), s.total += s.w[k],
      s.largest = s.w[k] > s.largest ? s.w[k] : s.largest, ++k),
     ...);
  }(avalanche_order{});
  return s;
}

// The amount a cell sheds per unit of its neighbours' weight, 0 when nothing moves: a neighbour of weight w
// receives w times it, which agrees with moved_share to rounding.
template <typename F>
[[gnu::always_inline]] inline F shed_per_weight(F amount, F total) {
  return total > 0.0f ? amount / total : F(0.0f);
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
  const auto s = weights_of(cell, rule.threshold);
  const avalanche_shed shed{shed_amount(s.total, s.largest, sand[cell.offset()], rule), s.total};
  if (shed.total > 0.0f) {
    int k = 0;
    [&]<typename... N>(stencils::neighbour_order<N...>) __attribute__((always_inline)) {
      ((s.w[k] > 0.0f ? add(cell.template offset_of<N>(), moved_share(shed, s.w[k])) : void(), ++k), ...);
    }(avalanche_order{});
  }
  add(cell.offset(), -shed.amount);
}

}  // namespace arrakis

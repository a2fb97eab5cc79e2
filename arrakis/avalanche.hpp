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

template <typename F>
[[gnu::always_inline]] inline F shed_amount(F total, F largest, F sand, const avalanche_rule& rule) {
  // largest / (largest / total + 1) is largest x total / (largest + total): half the weight of a single lower
  // neighbour, k / (k + 1) of one of k equal ones.
  const F zero = F(0.0f);
  F a = total > 0.0f ? smaller(largest / (largest / total + 1.0f), sand) : zero;
  if (rule.final_substep) a *= final_amount_factor;
  return a;
}

// The weights of the eight neighbours in visiting order, their sum and the largest.
template <typename F>
struct avalanche_weights {
  F w[8];
  F total = F(0.0f);
  F largest = F(0.0f);
};

// Cell gives centre() and weight<N>(), as floats for one cell or as vectors for a row of eight.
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
  }
  (avalanche_order{});
  return s;
}

// The amount a cell sheds per unit of its neighbours' weight, 0 when nothing moves: a neighbour of weight w
// receives w times it, which agrees with (amount x w) / total to rounding.
template <typename F>
[[gnu::always_inline]] inline F shed_per_weight(F amount, F total) {
  return total > 0.0f ? amount / total : F(0.0f);
}

}  // namespace arrakis

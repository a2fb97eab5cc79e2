// The avalanche as a scatter, the reference the gathered sub-step is checked against: every cell adds its
// neighbours' shares and its own loss into sand_delta with atomic additions, for apply_sand_delta to apply.
#pragma once

#include <cstdint>

#include <sycl/sycl.hpp>

#include "arrakis/avalanche.hpp"
#include "kernels/device_atomic.hpp"

namespace arrakis {

// What a cell sheds: the amount and the sum of its neighbours' weights (zero: nothing moves).
struct avalanche_shed {
  float amount;
  float total;
};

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
    }
    (avalanche_order{});
  }
  add(cell.offset(), -shed.amount);
}

// Submits the scatter over the whole grid (sand_delta zero on entry), without waiting.
inline void launch_avalanche(sycl::queue& queue, std::int32_t width, const float* height, const float* sand,
                             float* sand_delta, std::int32_t rows, avalanche_rule rule) {
  const auto size = sycl::range<2>(static_cast<std::size_t>(rows), static_cast<std::size_t>(width));
  queue.parallel_for(size, [=](sycl::id<2> id) {
    const avalanche_cell<> cell{height, width, rows, static_cast<std::int64_t>(id[1]),
                                static_cast<std::int64_t>(id[0])};
    scatter_avalanche(cell, sand, rule, [&](std::int64_t offset, float value) {
      kernels::device_atomic<float>(sand_delta[offset]).fetch_add(value);
    });
  });
}

}  // namespace arrakis

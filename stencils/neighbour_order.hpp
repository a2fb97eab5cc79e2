// The eight neighbours of a cell as compile-time offsets with the weight of each one's drop, the orders in which
// sums visit them, and the 3 x 3 window cut to the neighbours inside the grid.
#pragma once

#include "neighbourhood.hpp"

namespace stencils {

// The float nearest 0.7071, slightly below 1/sqrt(2): the weight of a diagonal neighbour's drop.
inline constexpr float diagonal_weight = 0.7071f;

// A neighbour at a fixed offset from the cell (rows down, columns right), with the weight of its drop. Orders of
// neighbours are type lists, so that every offset is a constant where the sums are unrolled.
template <int Rows, int Columns>
struct neighbour {
  static constexpr int dr = Rows;
  static constexpr int dc = Columns;
  static constexpr float weight = Rows != 0 && Columns != 0 ? diagonal_weight : 1.0f;
};

template <typename... Neighbours>
struct neighbour_order {
  // f(n) summed over the neighbours, in order, from 0.
  template <typename F>
  [[gnu::always_inline]] static float sum(const F& f) {
    float total = 0.0f;
    ((total += f(Neighbours{})), ...);
    return total;
  }
};

// Row by row: NW, N, NE, W, E, SW, S, SE.
using rows_first = neighbour_order<neighbour<-1, -1>, neighbour<-1, 0>, neighbour<-1, 1>, neighbour<0, -1>,
                                   neighbour<0, 1>, neighbour<1, -1>, neighbour<1, 0>, neighbour<1, 1>>;
// Column by column: NW, W, SW, N, S, NE, E, SE.
using columns_first = neighbour_order<neighbour<-1, -1>, neighbour<0, -1>, neighbour<1, -1>, neighbour<-1, 0>,
                                      neighbour<1, 0>, neighbour<-1, 1>, neighbour<0, 1>, neighbour<1, 1>>;

// The window with each neighbour outside the grid replaced by the centre, whose drop is 0: drop sums over it
// leave out the missing neighbours.
[[gnu::always_inline]] inline window inside_grid_only(window w, bool top, bool bottom, bool left, bool right) {
  for (int i = 0; i < 3; ++i) {
    if (top) w.v[0][i] = w.centre();
    if (bottom) w.v[2][i] = w.centre();
    if (left) w.v[i][0] = w.centre();
    if (right) w.v[i][2] = w.centre();
  }
  return w;
}

}  // namespace stencils

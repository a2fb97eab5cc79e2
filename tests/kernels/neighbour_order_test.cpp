// The neighbour orders: which offsets they visit, in what order, with what weights, and the window cut to the grid.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "stencils/neighbour_order.hpp"

namespace {

using offsets = std::vector<std::pair<int, int>>;

template <typename Order>
offsets visited() {
  offsets order;
  Order::sum([&](auto n) {
    order.emplace_back(n.dr, n.dc);
    EXPECT_EQ(n.weight, n.dr != 0 && n.dc != 0 ? stencils::diagonal_weight : 1.0f);
    return 0.0f;
  });
  return order;
}

TEST(NeighbourOrderTest, RowsFirstAndColumnsFirstVisitTheEightNeighboursInTheirOrder) {
  EXPECT_EQ(visited<stencils::rows_first>(),
            (offsets{{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}}));
  EXPECT_EQ(visited<stencils::columns_first>(),
            (offsets{{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}}));
  // Terms are added one by one in order, from 0: each 1 after a first term of 2^24 rounds away, where the ones
  // added first would count.
  float term = 0x1p24f;
  EXPECT_EQ(stencils::rows_first::sum([&](auto) { return std::exchange(term, 1.0f); }), 0x1p24f);
}

TEST(NeighbourOrderTest, NeighboursOutsideTheGridTakeTheCentre) {
  const stencils::window w{{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}};
  struct edge_case {
    bool top, bottom, left, right;
    stencils::window expected;
  } const cases[] = {
      {false, false, false, false, {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}}},
      {true, false, false, false, {{{5, 5, 5}, {4, 5, 6}, {7, 8, 9}}}},
      {false, true, true, false, {{{5, 2, 3}, {5, 5, 6}, {5, 5, 5}}}},
      {true, true, true, true, {{{5, 5, 5}, {5, 5, 5}, {5, 5, 5}}}},
  };
  for (const edge_case& c : cases) {
    const stencils::window cut = stencils::inside_grid_only(w, c.top, c.bottom, c.left, c.right);
    for (int dr = -1; dr <= 1; ++dr)
      for (int dc = -1; dc <= 1; ++dc)
        EXPECT_EQ(cut.at(dr, dc), c.expected.at(dr, dc)) << c.top << c.bottom << c.left << c.right << " " << dr << dc;
  }
}

}  // namespace

// What the colour walk tests share: grids made from formulas, the seed points over them and the walks' deposits,
// recorded.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>
#include <sycl/sycl.hpp>

#include "color_transport/walk_steps.hpp"
#include "flow/drainage.hpp"

namespace color_transport::testing_walks {

using point = sycl::vec<float, 2>;

inline constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// A row-major grid of columns x rows values.
struct grid {
  std::int32_t columns, rows;
  std::vector<float> values;

  flow::walk_grid walkable() const { return {values.data(), rows, columns}; }
};

template <typename Formula>
grid make_grid(std::int32_t columns, std::int32_t rows, Formula value_of) {
  grid g{columns, rows, std::vector<float>(static_cast<std::size_t>(columns) * rows)};
  for (std::int32_t r = 0; r < rows; ++r)
    for (std::int32_t c = 0; c < columns; ++c) g.values[static_cast<std::size_t>(r) * columns + c] = value_of(c, r);
  return g;
}

inline grid filled(const grid& g, float value) {
  return make_grid(g.columns, g.rows, [=](int, int) { return value; });
}

// Down the columns of every row.
inline grid plane(std::int32_t columns, std::int32_t rows) {
  return make_grid(columns, rows, [](int c, int) { return -float(c); });
}

// Down the rows' columns to -10 at column 10, flat to column 12, down to -20 at column 22, then flat: a walk from
// column 2 stalls on entering columns 11, 12 and 23 on.
inline grid descent_with_two_flats(std::int32_t rows) {
  return make_grid(40, rows, [](int c, int) { return -float(std::min(c, 10) + std::clamp(c - 12, 0, 10)); });
}

struct colour_grids {
  grid first, second, third;
  colour_channels channels() const { return {first.values.data(), second.values.data(), third.values.data()}; }
};

struct deposit {
  std::size_t row, column;
  float c1, c2, c3;
  bool operator==(const deposit&) const = default;
};

// The visitor of a walk: appends every deposit.
struct deposit_recorder {
  std::vector<deposit>& deposits;
  void operator()(std::size_t row, std::size_t column, float c1, float c2, float c3) const {
    deposits.push_back({row, column, c1, c2, c3});
  }
};

// The columns of a run of deposits.
inline std::vector<std::size_t> columns_of(const std::vector<deposit>& deposits) {
  std::vector<std::size_t> columns;
  for (const deposit& d : deposits) columns.push_back(d.column);
  return columns;
}

inline std::vector<std::size_t> column_range(std::size_t first, std::size_t last) {
  std::vector<std::size_t> columns;
  for (std::size_t c = first; c <= last; ++c) columns.push_back(c);
  return columns;
}

// A point at the centre of every cell, and some outside the walkable part of the grid or NaN.
inline std::vector<point> cell_centres_and_outsiders(const grid& g) {
  std::vector<point> points;
  for (std::int32_t r = 0; r < g.rows; ++r)
    for (std::int32_t c = 0; c < g.columns; ++c) points.push_back({c + 0.5f, r + 0.5f});
  const float c = static_cast<float>(g.columns), r = static_cast<float>(g.rows);
  for (const point outside : {point{-0.1f, 2.0f}, point{2.0f, -0.1f}, point{c - 1.0f, 2.0f}, point{2.0f, r - 1.0f},
                              point{nan, 2.0f}, point{2.0f, nan}})
    points.push_back(outside);
  return points;
}

// The four accumulators of a run of walks.
struct accumulators {
  std::vector<float> sum1, sum2, sum3, visits;

  explicit accumulators(const grid& g)
      : sum1(g.values.size()), sum2(g.values.size()), sum3(g.values.size()), visits(g.values.size()) {}

  void add(const grid& g, const std::vector<deposit>& deposits) {
    for (const deposit& d : deposits) {
      const std::size_t cell = d.row * static_cast<std::size_t>(g.columns) + d.column;
      sum1[cell] += d.c1;
      sum2[cell] += d.c2;
      sum3[cell] += d.c3;
      visits[cell] += 1.0f;
    }
  }
};

// Expects every walk_of(point, index) that deposits at all to deposit once, at its start cell, and at least half of
// the points to walk.
template <typename Walk>
void expect_start_cells_alone(const std::vector<point>& points, const Walk& walk_of) {
  std::size_t walking = 0;
  for (std::uint32_t i = 0; i < points.size(); ++i) {
    const std::vector<deposit> deposits = walk_of(points[i], i);
    if (deposits.empty()) continue;
    ++walking;
    ASSERT_EQ(deposits.size(), 1u) << "point " << i;
    EXPECT_EQ(deposits[0].row, static_cast<std::size_t>(points[i].y())) << "point " << i;
    EXPECT_EQ(deposits[0].column, static_cast<std::size_t>(points[i].x())) << "point " << i;
  }
  EXPECT_GT(walking, points.size() / 2);
}

}  // namespace color_transport::testing_walks

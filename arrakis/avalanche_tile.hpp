// The gathered avalanche sub-step over one tile of the grid, eight cells at a time: row by row, the sheds of the
// tile's cells and of a one-cell ring around it, each cell's move to every neighbour kept for three rows; then
// each cell of the tile adds what its neighbours move to it and writes its next sand and height.
#pragma once

#include <algorithm>
#include <cstdint>

#include "avalanche.hpp"
#include "simd/lane_vectors.hpp"

namespace arrakis {

// The tile of one work item. Wide rows keep the ring's extra columns few and the streams of each grid long; the
// three rows of moves still fit the first-level cache.
inline constexpr std::int64_t tile_rows = 32;
inline constexpr std::int64_t tile_columns = 128;

// The grids of a gathered sub-step: the state read, and the pair written.
struct gathered_grids {
  const float* height;
  const float* sand;
  const float* bedrock;
  float* next_height;
  float* next_sand;
  std::int64_t columns, rows;
};

namespace tile_detail {

// Sheds are found for the columns x0 - 1 to x0 + tile_columns + 6, in whole vectors.
inline constexpr int shed_vectors = static_cast<int>(tile_columns / 8) + 1;
inline constexpr int shed_span = shed_vectors * 8;

// The position of the neighbour at (Dr, Dc) in the visiting order.
template <int Dr, int Dc, typename... N>
constexpr int visiting_index(stencils::neighbour_order<N...>) {
  int k = 0, found = -1;
  ((found = N::dr == Dr && N::dc == Dc ? k : found, ++k), ...);
  return found;
}

// One row of sheds, index j for column x0 - 1 + j: each cell's amount and its move to each neighbour, in
// visiting order.
struct shed_row {
  alignas(32) float amount[shed_span];
  alignas(32) float move[8][shed_span];
};

// Eight cells of a row whose neighbours' heights are at above, here and below (rows y - 1, y, y + 1), index 0 the
// first cell. Inside, where Masked, holds 1 for a cell of the grid and 0 for one outside, for the same rows.
template <bool Masked, bool ThresholdAtLeastZero>
struct cell_vector {
  const float* rows[3];
  const float* inside[3];

  simd::float8 centre() const { return simd::load8(rows[1]); }
  template <typename N>
  [[gnu::always_inline]] simd::float8 weight(simd::float8 h, float threshold) const {
    const simd::float8 w =
        neighbour_weight<N, ThresholdAtLeastZero>(h, simd::load8(rows[1 + N::dr] + N::dc), threshold);
    if constexpr (Masked) return w * simd::load8(inside[1 + N::dr] + N::dc);
    return w;
  }
};

// The sheds of one row. heights[i] and inside[i] are rows y - 1 + i, sand row y, each at column x0 - 1 and the
// heights readable from index -1 to shed_span.
template <bool Masked, bool ThresholdAtLeastZero>
[[gnu::always_inline]] inline void shed_row_of(const float* const (&heights)[3], const float* const (&inside)[3],
                                               const float* sand, const avalanche_rule& rule, shed_row& out) {
  for (int j = 0; j < shed_span; j += 8) {
    cell_vector<Masked, ThresholdAtLeastZero> cells{{heights[0] + j, heights[1] + j, heights[2] + j}, {}};
    if constexpr (Masked)
      for (int i = 0; i < 3; ++i) cells.inside[i] = inside[i] + j;
    const auto s = weights_of(cells, rule.threshold);
    const simd::float8 amount = shed_amount(s.total, s.largest, simd::load8(sand + j), rule);
    const simd::float8 per_weight = shed_per_weight(amount, s.total);
    simd::store8(out.amount + j, amount);
    for (int k = 0; k < 8; ++k) simd::store8(out.move[k] + j, per_weight * s.w[k]);
  }
}

// The change of each of the tile's cells in row y, from the shed rows y - 1, y and y + 1: change[i] for column
// x0 + i.
[[gnu::always_inline]] inline void gather_row(const shed_row* const (&sheds)[3], float* change) {
  for (int j = 1; j < 1 + tile_columns; j += 8) {
    simd::float8 c = -simd::load8(sheds[1]->amount + j);
    [&]<typename... N>(stencils::neighbour_order<N...>) __attribute__((always_inline)) {
      // Neighbour N moves to this cell along the opposite offset.
      ((c += simd::load8(sheds[1 + N::dr]->move[visiting_index<-N::dr, -N::dc>(avalanche_order{})] + j + N::dc)), ...);
    }
    (avalanche_order{});
    simd::store8(change + j - 1, c);
  }
}

// Row y of a grid at columns x0 - 1 - pad to x0 - 1 + shed_span + pad, with 0 (and inside 0) for cells outside.
inline void copy_padded(const float* grid, const gathered_grids& g, std::int64_t y, std::int64_t x0, int pad,
                        float* values, float* inside) {
  const bool row_inside = y >= 0 && y < g.rows;
  for (int j = -pad; j < shed_span + pad; ++j) {
    const std::int64_t x = x0 - 1 + j;
    const bool in = row_inside && x >= 0 && x < g.columns;
    values[j + pad] = in ? grid[y * g.columns + x] : 0.0f;
    if (inside != nullptr) inside[j + pad] = in ? 1.0f : 0.0f;
  }
}

// The rows a shed row reads. Inside the grid they are the grid's rows; near its edges, padded copies with the
// cells outside masked.
template <bool Masked>
class shed_sources;

template <>
class shed_sources<false> {
 public:
  shed_sources(const gathered_grids& g, std::int64_t, std::int64_t x0) : g_(g), x0_(x0) {}
  template <typename F>
  [[gnu::always_inline]] void with_row(std::int64_t y, const F& f) {
    const float* at = g_.height + (y - 1) * g_.columns + x0_ - 1;
    const float* const heights[3] = {at, at + g_.columns, at + 2 * g_.columns};
    const float* const inside[3] = {nullptr, nullptr, nullptr};
    f(heights, inside, g_.sand + y * g_.columns + x0_ - 1);
  }

 private:
  const gathered_grids& g_;
  std::int64_t x0_;
};

template <>
class shed_sources<true> {
 public:
  shed_sources(const gathered_grids& g, std::int64_t y0, std::int64_t x0) : g_(g), y0_(y0), x0_(x0) {
    fill(y0 - 2);
    fill(y0 - 1);
  }
  // Rows are asked for in order, from y0 - 1.
  template <typename F>
  void with_row(std::int64_t y, const F& f) {
    fill(y + 1);
    const float* heights[3];
    const float* inside[3];
    for (int i = 0; i < 3; ++i) {
      heights[i] = heights_[slot(y - 1 + i)] + 1;
      inside[i] = inside_[slot(y - 1 + i)] + 1;
    }
    copy_padded(g_.sand, g_, y, x0_, 0, sand_, nullptr);
    f(heights, inside, sand_);
  }

 private:
  int slot(std::int64_t y) const { return static_cast<int>((y - y0_ + 3) % 3); }
  void fill(std::int64_t y) { copy_padded(g_.height, g_, y, x0_, 1, heights_[slot(y)], inside_[slot(y)]); }

  const gathered_grids& g_;
  std::int64_t y0_, x0_;
  float heights_[3][shed_span + 2];
  float inside_[3][shed_span + 2];
  float sand_[shed_span];
};

}  // namespace tile_detail

// The tile of tile_rows x tile_columns cells from (x0, y0), cut at the grid's edges. Masked for a tile whose
// ring of sheds reaches a cell outside the grid or next to its edge; ThresholdAtLeastZero for a rule whose
// threshold is 0 or more.
template <bool Masked, bool ThresholdAtLeastZero>
inline void gathered_tile(const gathered_grids& g, std::int64_t y0, std::int64_t x0, const avalanche_rule& rule) {
  using namespace tile_detail;
  const std::int64_t y_end = std::min(y0 + tile_rows, g.rows), x_end = std::min(x0 + tile_columns, g.columns);
  shed_sources<Masked> sources(g, y0, x0);
  shed_row sheds[3];
  const auto shed = [&](std::int64_t y) __attribute__((always_inline)) {
    shed_row& out = sheds[(y - y0 + 3) % 3];
    sources.with_row(
        y, [&](const float* const(&heights)[3], const float* const(&inside)[3], const float* sand) __attribute__((
               always_inline)) { shed_row_of<Masked, ThresholdAtLeastZero>(heights, inside, sand, rule, out); });
  };
  alignas(32) float change[tile_columns];
  shed(y0 - 1);
  shed(y0);
  for (std::int64_t y = y0; y < y_end; ++y) {
    shed(y + 1);
    const shed_row* const rows[3] = {&sheds[(y - y0 + 2) % 3], &sheds[(y - y0) % 3], &sheds[(y - y0 + 1) % 3]};
    gather_row(rows, change);
    const std::int64_t row = y * g.columns;
    for (std::int64_t x = x0; x < x_end; ++x) {
      const float s = g.sand[row + x] + change[x - x0];
      g.next_sand[row + x] = s;
      g.next_height[row + x] = s + g.bedrock[row + x];
    }
  }
}

// Whether the tile from (x0, y0) and the heights its ring of sheds reads all lie inside the grid.
inline bool tile_is_inner(const gathered_grids& g, std::int64_t y0, std::int64_t x0) {
  return y0 >= 2 && y0 + tile_rows + 1 < g.rows && x0 >= 2 && x0 - 1 + tile_detail::shed_span < g.columns;
}

}  // namespace arrakis

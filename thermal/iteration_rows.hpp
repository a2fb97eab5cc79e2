// One row of each kernel of a thermal iteration. An iteration is two passes: the release pass weathers every cell
// and sums its weighted drops, the transfer pass moves the released material and writes the next state. Each row
// is computed alike whoever runs it, so results do not depend on the number of threads.
#pragma once

#include <cstdint>

#include "cell_rules.hpp"

namespace thermal {

// The grids the release pass reads and writes, row-major; a null mask is one not in use. The push grids are
// written by the closing iterations only.
struct release_grids {
  const float* heights;
  float* sediment;
  float* erosion;
  const float* erosion_mask;
  float* descent;
  float* push_x;
  float* push_y;
  std::int64_t rows;
  std::int64_t columns;
};

// The grids the transfer pass reads and writes; the push grids are read by the closing iterations only.
struct transfer_grids {
  const float* heights;
  const float* sediment;
  const float* descent;
  const float* push_x;
  const float* push_y;
  const float* sediment_mask;
  float* heights_next;
  float* sediment_next;
  std::int64_t rows;
  std::int64_t columns;
};

// The row of an optional per-cell factor; a row without one reads 1 everywhere. The two are different types, so
// that a loop over cells without a factor never loads from the missing grid.
struct factor_row {
  const float* cells;
  float at(std::int64_t c) const { return cells[c]; }
};
struct unit_factor_row {
  float at(std::int64_t) const { return 1.0f; }
};

// Calls body with row `row` of the factor grid, or with the unit row when there is no grid.
template <typename Body>
[[gnu::always_inline]] inline void with_factor_row(const float* grid, std::int64_t row, const Body& body) {
  if (grid != nullptr)
    body(factor_row{grid + row});
  else
    body(unit_factor_row{});
}

// Release pass over row r: weathers every cell (the amount goes to its loose material and to its erosion), then
// calls drops(c, h, sample, s, interior) with the cell's height window, slope sample and slope in world units.
template <typename Drops>
[[gnu::always_inline]] inline void release_row(const release_grids& g, std::int64_t r, const weathering_law& law,
                                               float production, const Drops& drops) {
  const clamped_rows heights(g.heights, r, g.rows, g.columns);
  float* sediment_row = g.sediment + r * g.columns;
  float* erosion_row = g.erosion + r * g.columns;
  with_factor_row(
      g.erosion_mask, r * g.columns, [&](auto mask) __attribute__((always_inline)) {
        stencils::for_each_cell_in_row(
            r, g.rows, g.columns,
            [=](std::int64_t c, std::int64_t left, std::int64_t right, auto interior) __attribute__((always_inline)) {
              const window h = stencils::window_at(heights, left, c, right);
              const slope_sample sample = slope_at(h);
              const float s = law.inverse_cell_scale * sample.slope;
              const float loose = sediment_row[c];
              const float amount = weathered_amount(h, s, loose, law, production) * mask.at(c);
              sediment_row[c] = loose + amount;
              erosion_row[c] += amount;
              drops(c, h, sample, s, interior);
            });
      });
}

// Release pass of the regular iterations, row r: weathering, then the sum of the weighted drops towards the lower
// neighbours inside the grid of every cell steeper than talus_drop (0 for the others).
inline void regular_release_row(const release_grids& g, std::int64_t r, const weathering_law& law, float talus_drop) {
  float* descent_row = g.descent + r * g.columns;
  release_row(
      g, r, law, regular_production,
      [=](std::int64_t c, const window& h, const slope_sample& sample, float, auto interior)
          __attribute__((always_inline)) {
            window inside = h;
            if constexpr (!decltype(interior)::value)
              inside = inside_grid_only(h, r == 0, r == g.rows - 1, c == 0, c == g.columns - 1);
            descent_row[c] = sample.slope <= talus_drop
                                 ? 0.0f
                                 : weighted_drop_sum<rows_first>([&](auto n) __attribute__((always_inline)) {
                                     return inside.centre() - inside.at(n.dr, n.dc);
                                   });
          });
}

// Release pass of the closing iterations, row r: weathering, the push, then for the cells off the outermost ring
// the sum of the weighted drops towards all eight neighbours, each corrected by the push.
inline void closing_release_row(const release_grids& g, std::int64_t r, const weathering_law& law) {
  float* descent_row = g.descent + r * g.columns;
  float* push_x_row = g.push_x + r * g.columns;
  float* push_y_row = g.push_y + r * g.columns;
  release_row(
      g, r, law, closing_production,
      [=](std::int64_t c, const window& h, const slope_sample& sample, float s,
          auto interior) __attribute__((always_inline)) {
        const bool gentle = s <= 0.5f * law.talus_slope;
        const float u = push_factor(s, law.talus_slope);
        const float px = gentle ? 0.0f : u * sample.gx;
        const float py = gentle ? 0.0f : u * sample.gy;
        push_x_row[c] = px;
        push_y_row[c] = py;
        float drops = 0.0f;
        if constexpr (decltype(interior)::value)
          drops = weighted_drop_sum<columns_first>([&](auto n) __attribute__((always_inline)) {
            return ((h.centre() - h.at(n.dr, n.dc)) + static_cast<float>(n.dc) * px) + static_cast<float>(n.dr) * py;
          });
        descent_row[c] = drops;
      });
}

// Transfer pass, row r: every cell gives away min(loose, drop sum), the cells off the outermost ring receive
// their neighbours' shares (drop_towards(heights, c, n, h) is neighbour n's drop towards the cell at column c of
// height h) less the removed fraction, and step times the balance changes both height and loose material.
template <typename DropTowards>
inline void transfer_row(const transfer_grids& g, std::int64_t r, float sediment_removal, float step,
                         const DropTowards& drop_towards) {
  const clamped_rows heights(g.heights, r, g.rows, g.columns);
  const clamped_rows sediment(g.sediment, r, g.rows, g.columns);
  const clamped_rows descent(g.descent, r, g.rows, g.columns);
  const std::int64_t row = r * g.columns;
  float* heights_next_row = g.heights_next + row;
  float* sediment_next_row = g.sediment_next + row;
  with_factor_row(
      g.sediment_mask, row, [&](auto mask) __attribute__((always_inline)) {
        stencils::for_each_cell_in_row(
            r, g.rows,
            g.columns, [=](std::int64_t c, std::int64_t, std::int64_t, auto interior) __attribute__((always_inline)) {
              const float h = heights.row[c];
              const float loose = sediment.row[c];
              float inflow = 0.0f;
              if constexpr (decltype(interior)::value)
                inflow = received_material(
                    descent, sediment,
                    c, [&](auto n) __attribute__((always_inline)) { return drop_towards(heights, c, n, h); });
              const float balance = -smaller(loose, descent.row[c]) + (1.0f - sediment_removal * mask.at(c)) * inflow;
              heights_next_row[c] = h + step * balance;
              sediment_next_row[c] = loose + step * balance;
            });
      });
}

inline void regular_transfer_row(const transfer_grids& g, std::int64_t r, float sediment_removal) {
  transfer_row(
      g, r, sediment_removal, regular_step,
      [](const clamped_rows& heights, std::int64_t c, auto n, float h)
          __attribute__((always_inline)) { return heights.at(n.dr, c + n.dc) - h; });
}

// The closing transfer recomputes the drops of the neighbours' release: their own push corrects them.
inline void closing_transfer_row(const transfer_grids& g, std::int64_t r, float sediment_removal) {
  const clamped_rows push_x(g.push_x, r, g.rows, g.columns);
  const clamped_rows push_y(g.push_y, r, g.rows, g.columns);
  transfer_row(
      g, r, sediment_removal,
      closing_step, [=](const clamped_rows& heights, std::int64_t c, auto n, float h) __attribute__((always_inline)) {
        return ((heights.at(n.dr, c + n.dc) - h) - static_cast<float>(n.dc) * push_x.at(n.dr, c + n.dc)) -
               static_cast<float>(n.dr) * push_y.at(n.dr, c + n.dc);
      });
}

}  // namespace thermal

#include "avalanche_launch.hpp"

#include <algorithm>
#include <cstddef>
#include <type_traits>

#include "kernels/device_atomic.hpp"

namespace arrakis {

void launch_avalanche(sycl::queue& queue, std::int32_t width, const float* height, const float* sand,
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

namespace {

// A work item handles a tile of cells. It first finds the shed of every cell of the tile and of the ring around
// it, once, and then lets each cell of the tile gather from its neighbours' sheds; a cell's shed is thus found
// (tile_rows + 2) (tile_columns + 2) / (tile_rows tile_columns) times instead of nine.
constexpr std::int64_t tile_rows = 8;
constexpr std::int64_t tile_columns = 64;

struct shed_tile {
  avalanche_shed at[tile_rows + 2][tile_columns + 2];  // [row - first row + 1][column - first column + 1]
};

// Calls f(x, interior) for x from first to last - 1 in row y, interior std::true_type where all eight
// neighbours lie in the grid; those cells run as one loop without checks.
template <typename F>
[[gnu::always_inline]] inline void for_each_in_span(std::int64_t first, std::int64_t last, std::int64_t y,
                                                    std::int64_t columns, std::int64_t rows, const F& f) {
  const bool interior_row = y >= 1 && y + 1 < rows;
  const std::int64_t lo = interior_row ? std::clamp<std::int64_t>(1, first, last) : last;
  const std::int64_t hi = interior_row ? std::clamp<std::int64_t>(columns - 1, lo, last) : last;
  for (std::int64_t x = first; x < lo; ++x) f(x, std::false_type{});
  for (std::int64_t x = lo; x < hi; ++x) f(x, std::true_type{});
  for (std::int64_t x = hi; x < last; ++x) f(x, std::false_type{});
}

}  // namespace

void launch_avalanche_applied(sycl::queue& queue, std::int32_t width, std::int32_t rows, const float* height,
                              const float* sand, const float* bedrock, float* next_height, float* next_sand,
                              avalanche_rule rule) {
  const std::int64_t columns = width, row_count = rows;
  const auto tiles = sycl::range<2>(static_cast<std::size_t>((row_count + tile_rows - 1) / tile_rows),
                                    static_cast<std::size_t>((columns + tile_columns - 1) / tile_columns));
  queue.parallel_for(tiles, [=](sycl::id<2> id) {
    const std::int64_t y0 = static_cast<std::int64_t>(id[0]) * tile_rows;
    const std::int64_t x0 = static_cast<std::int64_t>(id[1]) * tile_columns;
    const std::int64_t y_end = std::min(y0 + tile_rows, row_count);
    const std::int64_t x_end = std::min(x0 + tile_columns, columns);
    shed_tile tile;
    // The sheds of the tile and its ring; cells of the ring outside the grid are never read.
    for (std::int64_t y = std::max<std::int64_t>(y0 - 1, 0); y < std::min(y_end + 1, row_count); ++y) {
      avalanche_shed* row = tile.at[y - y0 + 1];
      for_each_in_span(std::max<std::int64_t>(x0 - 1, 0), std::min(x_end + 1, columns), y, columns, row_count,
                       [&]<typename Interior>(std::int64_t x, Interior) __attribute__((always_inline)) {
                         const avalanche_cell<Interior::value> cell{height, columns, row_count, x, y};
                         row[x - x0 + 1] = shed_of(cell, sand, rule);
                       });
    }
    for (std::int64_t y = y0; y < y_end; ++y) {
      for_each_in_span(x0, x_end, y, columns, row_count,
                       [&]<typename Interior>(std::int64_t x, Interior) __attribute__((always_inline)) {
                         const avalanche_cell<Interior::value> cell{height, columns, row_count, x, y};
                         const float h = cell.centre();
                         const std::int64_t i = cell.offset();
                         float change = -tile.at[y - y0 + 1][x - x0 + 1].amount;
                         [&]<typename... N>(stencils::neighbour_order<N...>) {
                           // Neighbour N sees this cell at the opposite offset, diagonal as N is.
                           ((change += cell.template inside<N>()
                                           ? moved_share(tile.at[y - y0 + 1 + N::dr][x - x0 + 1 + N::dc],
                                                         neighbour_weight<N>(cell.template height_of<N>(), h,
                                                                             rule.threshold))
                                           : 0.0f),
                            ...);
                         }(avalanche_order{});
                         const float s = sand[i] + change;
                         next_sand[i] = s;
                         next_height[i] = s + bedrock[i];
                       });
    }
  });
}

}  // namespace arrakis

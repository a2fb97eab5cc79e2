/*
 * Runs one avalanche sub-step as one work item per tile of the grid, each choosing by two runtime
 * tests which of four compiled forms of gathered_tile to run.
 */
#include "avalanche_launch.hpp"

#include <cstddef>
#include <type_traits>

#include "avalanche_tile.hpp"

namespace arrakis {

namespace {

// f(std::true_type{}) or f(std::false_type{}) as flag is set or not.
template <typename F>
[[gnu::always_inline]] inline void with_flag(bool flag, const F& f) {
  // Lifts a runtime test into a type, so the caller's lambda sees flag as a compile-time constant.
  if (flag)
    f(std::true_type{});
  else
    f(std::false_type{});
}

}  // namespace

void launch_avalanche_applied(sycl::queue& queue, std::int32_t width, std::int32_t rows, const float* height,
                              const float* sand, const float* bedrock, float* next_height, float* next_sand,
                              avalanche_rule rule) {
  const gathered_grids g{height, sand, bedrock, next_height, next_sand, width, rows};
  // Tiles cover the grid by ceiling division: 1000 rows and 1000 columns give 32 x 8 tiles, the
  // last ones cut short.
  const auto tiles = sycl::range<2>(static_cast<std::size_t>((g.rows + tile_rows - 1) / tile_rows),
                                    static_cast<std::size_t>((g.columns + tile_columns - 1) / tile_columns));
  queue.parallel_for(tiles, [=](sycl::id<2> id) {
    const std::int64_t y0 = static_cast<std::int64_t>(id[0]) * tile_rows;
    const std::int64_t x0 = static_cast<std::int64_t>(id[1]) * tile_columns;
    with_flag(
        !tile_is_inner(g, y0, x0), [&](auto masked) __attribute__((always_inline)) {
          with_flag(
              rule.threshold >= 0.0f, [&](auto at_least_zero) __attribute__((always_inline)) {
                gathered_tile<masked.value, at_least_zero.value>(g, y0, x0, rule);
              });
        });
  });
}

}  // namespace arrakis

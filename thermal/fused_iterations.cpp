#include "fused_iterations.hpp"

namespace thermal {
namespace {

// On the CPU a level of fewer cells takes a few microseconds an iteration: less than starting and joining the
// threads would cost on every launch, so one strip runs it all and keeps its grids in one core's cache.
constexpr std::int64_t shared_level_cells = 64 * 64;
// Each strip gets at least this many rows of its own, against 4 rows of margin per iteration a launch runs.
constexpr std::int64_t min_strip_rows = 8;
// Iterations per launch: with one strip there is no margin to compute again, and a launch ends early anyway where
// progress falls due; with several, the margins grow with the depth while the launches saved count less and less,
// so a strip runs a couple of iterations more per 8 rows of its own.
constexpr std::int32_t lone_strip_depth = 32;
constexpr std::int32_t max_shared_depth = 8;

}  // namespace

std::int64_t strip_layout::scratch_floats(std::int64_t columns) const {
  const std::int64_t own_rows = (rows + strips - 1) / strips;
  const std::int64_t window_rows = std::min(own_rows + 2 * rows_reached_per_iteration * depth, rows);
  return strip_scratch_grids * window_rows * columns;
}

strip_layout make_strip_layout(std::int64_t rows, std::int64_t columns, std::int64_t threads) {
  const std::int64_t strips =
      rows * columns < shared_level_cells ? 1 : std::clamp<std::int64_t>(rows / min_strip_rows, 1, threads);
  if (strips == 1) return {rows, 1, lone_strip_depth};
  const std::int64_t depth = std::min<std::int64_t>(rows / strips / min_strip_rows + 2, max_shared_depth);
  return {rows, strips, static_cast<std::int32_t>(depth)};
}

}  // namespace thermal

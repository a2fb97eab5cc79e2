/*
 * Builds the pieces the export rows share: terrain and mask grids from fixed seeds, counts scaled
 * to a call's size, and call arguments in each role. Arguments come out required; left_out and
 * optional then mark them, and give turns left-out ones back on by name in a finished call.
 */
#include "row_helpers.hpp"

#include <algorithm>
#include <utility>

#include "host_kit/fractal_terrain.hpp"

namespace {

// The example host's default seed; the masks take the seeds after it.
constexpr std::uint32_t terrain_seed = 1;

call_argument grid_argument(const char* name, argument_role role, float_grid grid) {
  // Every grid argument starts required and with no data pointer.
  return {.name = name, .role = role, .optional = false, .grid = std::move(grid), .data = nullptr};
}

}  // namespace

float_grid row_terrain(std::size_t width, std::size_t height) { return fractal_terrain(width, height, terrain_seed); }

float_grid row_mask(std::size_t width, std::size_t height, std::uint32_t which) {
  // Mask 1 uses seed 2 and mask 2 uses seed 3, so no mask repeats the terrain.
  return fractal_terrain(width, height, terrain_seed + which);
}

std::uint32_t per_cell_count(std::uint32_t count, std::size_t width, std::size_t height) {
  // Scales by area: a count of 1000 at 256 x 256 gives 1000 x 65536 / 262144 = 250; the clamp to
  // [1, count] keeps 4 x 4 at 1 and 1024 x 1024 at 1000.
  const std::size_t scaled = static_cast<std::size_t>(count) * width * height / (demo_side * demo_side);
  return static_cast<std::uint32_t>(std::clamp<std::size_t>(scaled, 1, count));
}

float_grid scaled(float_grid grid, float factor) {
  std::transform(grid.cells.begin(), grid.cells.end(), grid.cells.begin(), [&](float v) { return v * factor; });
  return grid;
}

call_argument read_only(const char* name, float_grid grid) {
  return grid_argument(name, argument_role::read_only, std::move(grid));
}

call_argument in_out(const char* name, float_grid grid) {
  return grid_argument(name, argument_role::in_out, std::move(grid));
}

call_argument output(const char* name, std::size_t width, std::size_t height) {
  return grid_argument(name, argument_role::output, float_grid(width, height));
}

call_argument left_out(call_argument argument) {
  argument.optional = true;
  argument.given = false;
  return argument;
}

call_argument optional(call_argument argument) {
  argument.optional = true;
  return argument;
}

call_argument data_argument(const char* name, argument_role role, std::shared_ptr<void> data) {
  // A zero-sized grid, so only data carries the argument.
  return {.name = name, .role = role, .optional = false, .grid = float_grid(0, 0), .data = std::move(data)};
}

void give(export_call& call, std::initializer_list<const char*> names) {
  for (const char* name : names) call.argument(name).given = true;
}

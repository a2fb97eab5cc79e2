/*
 * Prepares the inputs of DuneSimulation and runs it. The terrain, scaled by the dune relief,
 * becomes bedrock. A second fractal terrain, scaled by the sand depth, becomes the sand layer. The
 * library then rewrites the surface and the sand and fills the trail density.
 */
#include "dune_demo.hpp"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "host_kit/demo_parameters.hpp"
#include "host_kit/fractal_terrain.hpp"
#include "host_kit/host_callbacks.hpp"

namespace {

float_grid scaled(float_grid grid, float factor) {
  // The grid is taken by value, every cell is multiplied and the copy is returned, so the caller's
  // grid is left as it was.
  std::transform(grid.cells.begin(), grid.cells.end(), grid.cells.begin(), [&](float v) { return v * factor; });
  return grid;
}

}  // namespace

dune_grids drifted_dunes(const library& terrain_library, PelorinQueue* queue, const float_grid& terrain,
                         std::uint32_t seed) {
  if (terrain.width != terrain.height) throw std::invalid_argument("the dune simulation needs a square terrain");
  const auto simulation = terrain_library.symbol<decltype(DuneSimulation)>("DuneSimulation");
  const std::size_t side = terrain.width;
  const float_grid bedrock = scaled(terrain, demo_dune_relief);
  // seed + 1 is unsigned arithmetic, so the largest uint32 seed wraps to 0.
  const float_grid sand = scaled(fractal_terrain(side, seed + 1), demo_dune_sand_depth);
  // The order follows dune_grids. sand_before keeps the sand untouched, heights starts as the
  // bedrock and sand_after starts as the sand; only the last three go to the simulation.
  dune_grids grids{sand, bedrock, sand, float_grid(side, side)};
  const DuneParameters p = demo_dune_parameters(static_cast<std::int32_t>(side));
  const RunStatus status = simulation(queue, grids.heights.cells.data(), grids.sand_after.cells.data(),
                                      grids.trails.cells.data(), &p, &console_callbacks());
  if (status != RUN_FINISHED) throw std::runtime_error("DuneSimulation returned " + std::to_string(status));
  return grids;
}

/*
 * Runs DebrisSimulation over a square terrain. heights starts as a copy of the terrain and the
 * other three grids start new; all four are passed for the library to write. Any status other than
 * RUN_FINISHED becomes a std::runtime_error.
 */
#include "debris_demo.hpp"

#include <cstdint>
#include <stdexcept>
#include <string>

#include "host_kit/demo_parameters.hpp"
#include "host_kit/host_callbacks.hpp"

debris_grids scattered_debris(const library& terrain_library, PelorinQueue* queue, const float_grid& terrain) {
  // The parameters receive a single side length, so a terrain that is not square is refused before
  // the library is reached.
  if (terrain.width != terrain.height) throw std::invalid_argument("the debris simulation needs a square terrain");
  const auto simulation = terrain_library.symbol<decltype(DebrisSimulation)>("DebrisSimulation");
  const std::size_t side = terrain.width;
  debris_grids grids{terrain, float_grid(side, side), float_grid(side, side), float_grid(side, side)};
  const DebrisParameters p = demo_debris_parameters(static_cast<std::uint32_t>(side));
  const RunStatus status =
      simulation(queue, grids.heights.cells.data(), grids.rock_value.cells.data(), grids.debris_mask.cells.data(),
                 grids.speed_trail.cells.data(), &p, &console_callbacks());
  if (status != RUN_FINISHED) throw std::runtime_error("DebrisSimulation returned " + std::to_string(status));
  return grids;
}

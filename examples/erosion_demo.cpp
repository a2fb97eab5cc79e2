/*
 * Runs ParallelErosionSimulation on a copy of the terrain. It passes the heights to rewrite and
 * three new grids for flow, deposition and erosion, and null goes in two other slots. A failed
 * status becomes a std::runtime_error.
 */
#include "erosion_demo.hpp"

#include <stdexcept>
#include <string>

#include "host_kit/demo_parameters.hpp"
#include "host_kit/host_callbacks.hpp"

eroded_terrain particle_eroded(const library& terrain_library, PelorinQueue* queue, const float_grid& terrain) {
  const auto simulation = terrain_library.symbol<decltype(ParallelErosionSimulation)>("ParallelErosionSimulation");
  const std::size_t w = terrain.width, h = terrain.height;
  eroded_terrain out{terrain, float_grid(w, h), float_grid(w, h), float_grid(w, h)};
  const ParallelErosionParameters p =
      demo_erosion_parameters(static_cast<std::int32_t>(w), static_cast<std::int32_t>(h));
  const RunStatus status =
      simulation(queue, out.heights.cells.data(), nullptr, out.flow.cells.data(), out.deposition.cells.data(), nullptr,
                 out.erosion.cells.data(), &p, &console_callbacks());
  if (status != RUN_FINISHED) throw std::runtime_error("ParallelErosionSimulation returned " + std::to_string(status));
  return out;
}

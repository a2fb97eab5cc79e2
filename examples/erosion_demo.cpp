#include "erosion_demo.hpp"

#include <stdexcept>
#include <string>

#include "erosion_parameters.hpp"
#include "host_callbacks.hpp"

eroded_terrain particle_eroded(const library& terrain_library, PelorinQueue* queue, const float_grid& terrain) {
  const auto simulation = terrain_library.symbol<decltype(ParallelErosionSimulation)>("ParallelErosionSimulation");
  const std::size_t w = terrain.width, h = terrain.height;
  eroded_terrain out{terrain, float_grid(w, h), float_grid(w, h), float_grid(w, h)};
  // 4 km across, 600 m from the lowest to the highest grid value, features up to 500 m.
  const ParallelErosionParameters p = erosion_parameters(static_cast<std::int32_t>(w), static_cast<std::int32_t>(h),
                                                         4000.0f, 600.0f, 500.0f, 24.0f, 1);
  const RunStatus status =
      simulation(queue, out.heights.cells.data(), nullptr, out.flow.cells.data(), out.deposition.cells.data(),
                 nullptr, out.erosion.cells.data(), &p, &console_callbacks());
  if (status != RUN_FINISHED) throw std::runtime_error("ParallelErosionSimulation returned " + std::to_string(status));
  return out;
}

/*
 * Runs the library's ThermalSimulation on a copy of a terrain. The copied heights are worked in
 * place, and two new grids of the same size receive the sediment and the erosion; any status other
 * than RUN_FINISHED throws.
 */
#include "thermal_demo.hpp"

#include <stdexcept>
#include <string>

#include "host_kit/demo_parameters.hpp"
#include "host_kit/host_callbacks.hpp"

weathered_terrain thermally_eroded(const library& terrain_library, PelorinQueue* queue, const float_grid& terrain) {
  const auto simulation = terrain_library.symbol<decltype(ThermalSimulation)>("ThermalSimulation");
  const std::size_t w = terrain.width, h = terrain.height;
  // The heights start as the terrain itself because the library changes them in place.
  weathered_terrain out{terrain, float_grid(w, h), float_grid(w, h)};
  const ThermalParameters p = demo_thermal_parameters(static_cast<std::int32_t>(w), static_cast<std::int32_t>(h));
  const RunStatus status = simulation(queue, out.heights.cells.data(), out.sediment.cells.data(),
                                      out.erosion.cells.data(), nullptr, nullptr, &p, &console_callbacks());
  if (status != RUN_FINISHED) throw std::runtime_error("ThermalSimulation returned " + std::to_string(status));
  return out;
}

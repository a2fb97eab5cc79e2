#include "thermal_demo.hpp"

#include <stdexcept>
#include <string>

#include "host_callbacks.hpp"

weathered_terrain thermally_eroded(const library& terrain_library, PelorinQueue* queue, const float_grid& terrain) {
  const auto simulation = terrain_library.symbol<decltype(ThermalSimulation)>("ThermalSimulation");
  const std::size_t w = terrain.width, h = terrain.height;
  weathered_terrain out{terrain, float_grid(w, h), float_grid(w, h)};
  ThermalParameters p{};
  p.width = static_cast<std::int32_t>(w);
  p.height = static_cast<std::int32_t>(h);
  p.duration = 0.5f;
  p.erosion_rate = 1.0f;
  p.curvature = 0.5f;
  p.talus_angle = 25.0f;
  p.world_size = 4000.0f;   // metres across
  p.world_height = 600.0f;  // metres from the lowest to the highest grid value
  p.feature_size = 500.0f;
  p.sediment_removal = 0.1f;
  const RunStatus status = simulation(queue, out.heights.cells.data(), out.sediment.cells.data(),
                                      out.erosion.cells.data(), nullptr, nullptr, &p, &console_callbacks());
  if (status != RUN_FINISHED) throw std::runtime_error("ThermalSimulation returned " + std::to_string(status));
  return out;
}

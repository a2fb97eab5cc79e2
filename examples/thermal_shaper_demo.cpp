#include "thermal_shaper_demo.hpp"

#include <cstdint>
#include <stdexcept>
#include <string>

#include "host_callbacks.hpp"

float_grid thermally_shaped(const library& terrain_library, PelorinQueue* queue, float_grid grid) {
  const auto shape = terrain_library.symbol<decltype(ThermalShaper_Process)>("ThermalShaper_Process");
  const auto width = static_cast<std::int32_t>(grid.width);
  // A pyramid down to levels about 20 cells wide (ratio width / 10), slopes scaled for heights from 0 to 1 so
  // that the passes wear the terrain without levelling it; a negative strength wears down what stands out.
  const ThermalShaperParameters parameters{.width = width,
                                           .height = static_cast<std::int32_t>(grid.height),
                                           .scale = 1000.0f,
                                           .slope_divisor = 40.0f * static_cast<float>(width),
                                           .level_span = 100.0f,
                                           .blend = 1.0f,
                                           .strength = -1.0f,
                                           .detail_gain = 1.0f};
  const RunStatus status = shape(queue, grid.cells.data(), nullptr, &parameters, &console_callbacks());
  if (status != RUN_FINISHED) throw std::runtime_error("ThermalShaper_Process returned " + std::to_string(status));
  return grid;
}

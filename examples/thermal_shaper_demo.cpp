/*
 * Passes a grid to the library's ThermalShaper_Process, which changes its cells in place. The
 * changed grid is returned, or an exception is thrown on any status other than RUN_FINISHED.
 */
#include "thermal_shaper_demo.hpp"

#include <cstdint>
#include <stdexcept>
#include <string>

#include "host_kit/demo_parameters.hpp"
#include "host_kit/host_callbacks.hpp"

// The grid is taken by value, so the caller's terrain stays untouched and the changed copy is what
// is returned.
float_grid thermally_shaped(const library& terrain_library, PelorinQueue* queue, float_grid grid) {
  const auto shape = terrain_library.symbol<decltype(ThermalShaper_Process)>("ThermalShaper_Process");
  const ThermalShaperParameters parameters =
      demo_shaper_parameters(static_cast<std::int32_t>(grid.width), static_cast<std::int32_t>(grid.height));
  const RunStatus status = shape(queue, grid.cells.data(), nullptr, &parameters, &console_callbacks());
  if (status != RUN_FINISHED) throw std::runtime_error("ThermalShaper_Process returned " + std::to_string(status));
  return grid;
}

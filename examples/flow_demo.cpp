/*
 * flow_map runs FlowSimulation over the terrain into a new grid, passing the seed mask's cells or
 * null. rain_on_high_ground builds such a mask from the terrain's own range of heights.
 */
#include "flow_demo.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "host_kit/demo_parameters.hpp"
#include "host_kit/host_callbacks.hpp"

float_grid flow_map(const library& terrain_library, PelorinQueue* queue, const float_grid& terrain,
                    const float_grid* seed_mask) {
  const auto simulation = terrain_library.symbol<decltype(FlowSimulation)>("FlowSimulation");
  float_grid map(terrain.width, terrain.height);
  const FlowParameters p =
      demo_flow_parameters(static_cast<std::int32_t>(terrain.width), static_cast<std::int32_t>(terrain.height));
  const RunStatus status = simulation(queue, terrain.cells.data(), map.cells.data(),
                                      seed_mask ? seed_mask->cells.data() : nullptr, &p, &console_callbacks());
  if (status != RUN_FINISHED) throw std::runtime_error("FlowSimulation returned " + std::to_string(status));
  return map;
}

float_grid rain_on_high_ground(const float_grid& terrain) {
  const auto [lowest, highest] = std::minmax_element(terrain.cells.begin(), terrain.cells.end());
  // Heights map linearly onto [-1, 1]. With lowest 2 and highest 10, middle is 6 and half_range is
  // 4, so 10 gives 1, 6 gives 0 and 2 gives -1.
  const float middle = 0.5f * (*lowest + *highest), half_range = 0.5f * (*highest - *lowest);
  float_grid mask(terrain.width, terrain.height);
  std::transform(terrain.cells.begin(), terrain.cells.end(), mask.cells.begin(),
                 [&](float h) { return half_range > 0.0f ? (h - middle) / half_range : 1.0f; });
  return mask;
}

#include "erosion_demo.hpp"

#include <stdexcept>
#include <string>

#include "host_callbacks.hpp"

eroded_terrain particle_eroded(const library& terrain_library, PelorinQueue* queue, const float_grid& terrain) {
  const auto simulation = terrain_library.symbol<decltype(ParallelErosionSimulation)>("ParallelErosionSimulation");
  const std::size_t w = terrain.width, h = terrain.height;
  eroded_terrain out{terrain, float_grid(w, h), float_grid(w, h), float_grid(w, h)};
  ParallelErosionParameters p{};
  p.width = static_cast<std::int32_t>(w);
  p.height = static_cast<std::int32_t>(h);
  p.terrain_size = 4000.0f;  // metres across
  p.height_scale = 600.0f;   // metres from the lowest to the highest grid value
  p.feature_size = 500.0f;
  p.iterations = 24.0f;
  p.seed = 1;
  p.erosion_strength = 0.5f;
  p.shape_strength = 0.5f;
  p.shape_factor = 0.5f;
  p.slope_factor = 1.0f;
  p.slope_limit_angle = 30.0f;
  p.flat_deposition = 0.5f;
  p.flat_angle = 5.0f;
  p.band_deposition = 0.5f;
  p.band_angle = 20.0f;
  p.capacity_blend = 0.3f;
  const RunStatus status = simulation(queue, out.heights.cells.data(), nullptr, out.flow.cells.data(),
                                      out.deposition.cells.data(), nullptr, out.erosion.cells.data(), &p, &console_callbacks());
  if (status != RUN_FINISHED) throw std::runtime_error("ParallelErosionSimulation returned " + std::to_string(status));
  return out;
}

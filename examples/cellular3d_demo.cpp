/*
 * Runs the Cellular3D_Render export over a copy of a terrain with the demo's parameters and
 * returns the rewritten heights along with a grid of cell ids. It also builds a west-to-east ramp
 * that a caller can hand back in as the per-cell gap mask.
 */
#include "cellular3d_demo.hpp"

#include <stdexcept>
#include <string>

#include "host_kit/demo_parameters.hpp"
#include "host_kit/host_callbacks.hpp"

cellular_grids cellular_surface(const library& terrain_library, PelorinQueue* queue, const float_grid& terrain,
                                const cellular_options& options) {
  const auto render = terrain_library.symbol<decltype(Cellular3D_Render)>("Cellular3D_Render");
  // heights starts as a copy of the terrain and is written in place by the render; ids is a new
  // grid of the same size.
  cellular_grids grids{terrain, float_grid(terrain.width, terrain.height)};
  Cellular3DParameters p =
      demo_cellular_parameters(static_cast<std::int32_t>(terrain.width), static_cast<std::int32_t>(terrain.height),
                               options.generator, options.gap);
  // When options carries no mask, a null pointer goes in its slot.
  const RunStatus status =
      render(queue, grids.heights.cells.data(), options.mask ? options.mask->cells.data() : nullptr,
             grids.ids.cells.data(), &p, &console_callbacks());
  if (status != RUN_FINISHED) throw std::runtime_error("Cellular3D_Render returned " + std::to_string(status));
  return grids;
}

float_grid gaps_towards_the_east(const float_grid& terrain) {
  float_grid mask(terrain.width, terrain.height);
  for (std::size_t y = 0; y < terrain.height; ++y)
    for (std::size_t x = 0; x < terrain.width; ++x)
      mask.at(x, y) = terrain.width > 1 ? static_cast<float>(x) / static_cast<float>(terrain.width - 1) : 1.0f;
  return mask;
}

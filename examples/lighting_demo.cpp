#include "lighting_demo.hpp"

#include <cstdint>
#include <stdexcept>
#include <string>

#include "demo_parameters.hpp"
#include "host_callbacks.hpp"

lighting_grids shaded_terrain(const library& terrain_library, PelorinQueue* queue, const float_grid& terrain) {
  if (terrain.width != terrain.height) throw std::invalid_argument("the shadow pass needs a square terrain");
  const auto shade = terrain_library.symbol<decltype(Shade)>("Shade");
  const std::size_t side = terrain.width;
  lighting_grids grids{float_grid(side, side), float_grid(side, side),
                       {float_grid(side, side), float_grid(side, side), float_grid(side, side)}};
  const ShadeParameters p = demo_shade_parameters(static_cast<std::int32_t>(side));
  // No occlusion grid (the demo composes the sky's light unoccluded) and no albedo grids (the record's albedo).
  const RunStatus status = shade(queue, terrain.cells.data(), grids.diffuse.cells.data(), grids.shadow.cells.data(),
                                 nullptr, grids.composed[0].cells.data(), grids.composed[1].cells.data(),
                                 grids.composed[2].cells.data(), nullptr, nullptr, nullptr, &p, &console_callbacks());
  if (status != RUN_FINISHED) throw std::runtime_error("Shade returned " + std::to_string(status));
  return grids;
}

/*
 * shaded_terrain calls Shade twice on a square terrain through one lambda. The first call fills
 * every output grid. The second runs with the direct light off and ao_mode 1, and only its
 * occlusion is kept, as hybrid_occlusion. sun_exposed_terrain calls SunLightIntegral once per
 * season, each time with the same terrain and a different range of days.
 */
#include "lighting_demo.hpp"

#include <cstdint>
#include <stdexcept>
#include <string>

#include "host_kit/demo_parameters.hpp"
#include "host_kit/host_callbacks.hpp"

lighting_grids shaded_terrain(const library& terrain_library, PelorinQueue* queue, const float_grid& terrain) {
  // The parameters receive one side length only.
  if (terrain.width != terrain.height) throw std::invalid_argument("the shadow pass needs a square terrain");
  const auto shade = terrain_library.symbol<decltype(Shade)>("Shade");
  const std::size_t side = terrain.width;
  lighting_grids grids{float_grid(side, side),
                       float_grid(side, side),
                       float_grid(side, side),
                       {float_grid(side, side), float_grid(side, side), float_grid(side, side)},
                       float_grid(side, side)};
  ShadeParameters p = demo_shade_parameters(static_cast<std::int32_t>(side));
  // The lambda captures p by reference, so the changes made after the first call reach the second
  // one. Null output pointers skip the grids that a call leaves out.
  const auto run = [&](float* diffuse, float* shadow, float* occlusion, colour_grids& composed) {
    // No albedo grids: the record's albedo.
    const RunStatus status =
        shade(queue, terrain.cells.data(), diffuse, shadow, occlusion, composed[0].cells.data(),
              composed[1].cells.data(), composed[2].cells.data(), nullptr, nullptr, nullptr, &p, &console_callbacks());
    if (status != RUN_FINISHED) throw std::runtime_error("Shade returned " + std::to_string(status));
  };
  run(grids.diffuse.cells.data(), grids.shadow.cells.data(), grids.occlusion.cells.data(), grids.composed);
  // The sky alone, its occlusion traced on a grid a quarter as wide and carried back up the pyramid.
  p.direct_light = 0;
  p.ao_mode = 1;
  // sky_light takes the second run's composed light and is dropped when the function returns.
  colour_grids sky_light{float_grid(side, side), float_grid(side, side), float_grid(side, side)};
  run(nullptr, nullptr, grids.hybrid_occlusion.cells.data(), sky_light);
  return grids;
}

sun_exposure_grids sun_exposed_terrain(const library& terrain_library, PelorinQueue* queue, const float_grid& terrain) {
  const auto integrate = terrain_library.symbol<decltype(SunLightIntegral)>("SunLightIntegral");
  // side is taken from the width alone and passed for both runs.
  const auto side = static_cast<std::int32_t>(terrain.width);
  // Each call builds its own output grid and parameter record, so the two seasons share nothing
  // but the terrain.
  const auto exposure = [&](std::int32_t first_day, std::int32_t last_day) {
    float_grid grid(terrain.width, terrain.height);
    const ShadeParameters p = demo_sun_parameters(side, first_day, last_day);
    const RunStatus status = integrate(queue, terrain.cells.data(), grid.cells.data(), &p, &console_callbacks());
    if (status != RUN_FINISHED) throw std::runtime_error("SunLightIntegral returned " + std::to_string(status));
    return grid;
  };
  // Days 152 to 243 and 335 to 59, the second running over the end of the year.
  return {exposure(152, 243), exposure(335, 59)};
}

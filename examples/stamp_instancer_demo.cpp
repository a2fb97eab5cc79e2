/*
 * Runs the library's StampInstancer_Populate over a copy of a terrain. A stamp atlas and scattered
 * instances come from the demo parameters, and the library writes the merged heights and the
 * instance ids into the returned grids.
 */
#include "stamp_instancer_demo.hpp"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "host_kit/demo_parameters.hpp"
#include "host_kit/host_callbacks.hpp"
#include "host_kit/stamp_scene.hpp"

stamped_grids stamped_terrain(const library& terrain_library, PelorinQueue* queue, const float_grid& terrain) {
  const auto populate = terrain_library.symbol<decltype(StampInstancer_Populate)>("StampInstancer_Populate");
  // The heights start as a copy of the terrain, which the library changes; the ids grid has the
  // terrain's size.
  stamped_grids grids{terrain, float_grid(terrain.width, terrain.height)};
  const float_grid atlas = stamp_atlas(demo_stamp_size, demo_stamp_count, demo_stamp_peak);
  std::vector<StampInstance> instances =
      scattered_instances(demo_instance_count(terrain.width, terrain.height), terrain.width, terrain.height,
                          demo_stamp_count, demo_stamp_seed);
  // The parameters are given instances.size(), so the count the library reads matches the array
  // that is passed.
  const StampInstancerParameters p = demo_stamp_parameters(terrain.width, terrain.height, instances.size());
  const RunStatus status = populate(queue, grids.heights.cells.data(), grids.ids.cells.data(), atlas.cells.data(),
                                    instances.data(), &p, &console_callbacks());
  if (status != RUN_FINISHED) throw std::runtime_error("StampInstancer_Populate returned " + std::to_string(status));
  return grids;
}

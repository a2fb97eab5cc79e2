// The stamp instancer as a host uses it: cones, domes and rings from a generated atlas stamped over a terrain.
#pragma once

#include "host_kit/float_grid.hpp"
#include "host_kit/shared_library.hpp"
#include "pelorin_terrain.h"

// The grids of a stamping run: the heights with the stamps merged in, and each cell's id (the id of the instance
// that raised it, 0 where none did).
struct stamped_grids {
  float_grid heights;
  float_grid ids;
};

// The grids after StampInstancer_Populate over the terrain; throws std::runtime_error naming the status when the
// run fails.
stamped_grids stamped_terrain(const library& terrain_library, PelorinQueue* queue, const float_grid& terrain);

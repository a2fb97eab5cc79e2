// The debris simulation as a host uses it: rock debris scattered over a terrain slides down its slopes and leaves
// trails of its speed.
#pragma once

#include "host_kit/float_grid.hpp"
#include "host_kit/shared_library.hpp"
#include "pelorin_terrain.h"

// The four grids of a debris run: the heights with the rocks merged in, each rock cell's random value, the mask of
// rock cells and the speed trails (0 where no particle passed).
struct debris_grids {
  float_grid heights;
  float_grid rock_value;
  float_grid debris_mask;
  float_grid speed_trail;
};

// The grids after DebrisSimulation over the square terrain; throws std::runtime_error naming the status when the
// run fails.
debris_grids scattered_debris(const library& terrain_library, PelorinQueue* queue, const float_grid& terrain);

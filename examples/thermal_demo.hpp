// The thermal erosion as a host uses it: a terrain weathered on its steep slopes, with its loose layer and the
// weathered amount.
#pragma once

#include "host_kit/float_grid.hpp"
#include "host_kit/shared_library.hpp"
#include "pelorin_terrain.h"

struct weathered_terrain {
  float_grid heights, sediment, erosion;
};

// The terrain after ThermalSimulation; throws std::runtime_error naming the status when the run fails.
weathered_terrain thermally_eroded(const library& terrain_library, PelorinQueue* queue, const float_grid& terrain);

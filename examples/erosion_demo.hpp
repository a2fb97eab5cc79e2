// The particle erosion as a host uses it: a terrain eroded, with its flow, deposition and erosion.
#pragma once

#include "host_kit/float_grid.hpp"
#include "host_kit/shared_library.hpp"
#include "pelorin_terrain.h"

struct eroded_terrain {
  float_grid heights, flow, deposition, erosion;
};

// The terrain after ParallelErosionSimulation; throws std::runtime_error naming the status when the run fails.
eroded_terrain particle_eroded(const library& terrain_library, PelorinQueue* queue, const float_grid& terrain);

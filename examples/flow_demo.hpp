// The flow simulation as a host uses it: where water gathers on a terrain, from rain on every cell or only where
// a seeding mask lets it fall.
#pragma once

#include "host_kit/float_grid.hpp"
#include "host_kit/shared_library.hpp"
#include "pelorin_terrain.h"

// The flow map of FlowSimulation over the terrain, seeded by the mask when one is given; throws
// std::runtime_error naming the status when the run fails.
float_grid flow_map(const library& terrain_library, PelorinQueue* queue, const float_grid& terrain,
                    const float_grid* seed_mask = nullptr);

// A seeding mask that lets rain fall on the upper half of the terrain's heights, more the higher the cell.
float_grid rain_on_high_ground(const float_grid& terrain);

// Cellular noise as a host uses it: the terrain filled with a lattice of Voronoi cells whose top faces form a new
// surface, with the id of the cell that shows at each pixel.
#pragma once

#include <cstdint>

#include "host_kit/float_grid.hpp"
#include "host_kit/shared_library.hpp"
#include "pelorin_terrain.h"

// The top surface of the cells under the terrain and their ids.
struct cellular_grids {
  float_grid heights;
  float_grid ids;
};

// What a run varies: the feature-point generator (0 or another value), the gap between cells (mask_strength) and
// a mask that scales the gap per cell.
struct cellular_options {
  std::int32_t generator = 1;
  float gap = 0.0f;
  const float_grid* mask = nullptr;
};

// The grids after Cellular3D_Render over the terrain; throws std::runtime_error naming the status when the run
// fails.
cellular_grids cellular_surface(const library& terrain_library, PelorinQueue* queue, const float_grid& terrain,
                                const cellular_options& options);

// A mask that opens the gaps towards the terrain's east side: 0 on the west edge, 1 on the east edge.
float_grid gaps_towards_the_east(const float_grid& terrain);

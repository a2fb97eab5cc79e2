// The colour transport as a host uses it: colours painted over a terrain and carried downhill by the walks.
#pragma once

#include "host_kit/float_grid.hpp"
#include "host_kit/shared_library.hpp"
#include "pelorin_terrain.h"

// A checkerboard of 16 x 16 squares over the terrain, in black, magenta, yellow and cyan (channels in [0, 1]), so
// that colour moved from one square into another shows.
colour_grids checkerboard_colours(const float_grid& terrain);

// The colours after ColorTransportSimulation over the terrain; throws std::runtime_error naming the status when
// the run fails.
colour_grids transported_colours(const library& terrain_library, PelorinQueue* queue, const float_grid& terrain,
                                 colour_grids colours);

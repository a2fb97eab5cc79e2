// Thermal shaping as a host uses it: a terrain's ridges and steep slopes worn down, its pits filled.
#pragma once

#include "host_kit/float_grid.hpp"
#include "host_kit/shared_library.hpp"
#include "pelorin_terrain.h"

// The grid after ThermalShaper_Process; throws std::runtime_error naming the status when the library refuses it.
float_grid thermally_shaped(const library& terrain_library, PelorinQueue* queue, float_grid grid);

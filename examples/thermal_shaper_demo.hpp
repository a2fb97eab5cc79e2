// Thermal shaping as a host uses it: a terrain's ridges and steep slopes worn down, its pits filled.
#pragma once

#include "float_grid.hpp"
#include "pelorin_terrain.h"
#include "shared_library.hpp"

// The grid after ThermalShaper_Process; throws std::runtime_error naming the status when the library refuses it.
float_grid thermally_shaped(const library& terrain_library, PelorinQueue* queue, float_grid grid);

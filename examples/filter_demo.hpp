// The grid filters as a host uses them: a speckled terrain cleaned by the median filter.
#pragma once

#include "float_grid.hpp"
#include "pelorin_terrain.h"
#include "shared_library.hpp"

// The grid after MedianFilter; throws std::runtime_error naming the status when the library refuses it.
float_grid median_filtered(const library& terrain_library, PelorinQueue* queue, float_grid grid);

// The grid filters as a host uses them: a speckled terrain cleaned by the median filter.
#pragma once

#include "host_kit/float_grid.hpp"
#include "host_kit/shared_library.hpp"
#include "pelorin_terrain.h"

// The grid after MedianFilter; throws std::runtime_error naming the status when the library refuses it.
float_grid median_filtered(const library& terrain_library, PelorinQueue* queue, float_grid grid);

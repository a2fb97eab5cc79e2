// The avalanche kernels of a sub-step over the level's device grids (W columns, H rows, row-major).
#pragma once

#include <cstdint>

#include <sycl/sycl.hpp>

#include "avalanche.hpp"

namespace arrakis {

// A whole sub-step with its application, without atomics: every cell gathers what its neighbours shed to it
// and writes next_sand = sand + the change and next_height = next_sand + bedrock, which agrees with the scatter
// form and apply_sand_delta to rounding: the additions come in another order, and a neighbour's share is its
// weight times amount / total. The next grids must not be the ones read (the loop alternates between two pairs);
// sand_delta is not used. Submits without waiting.
void launch_avalanche_applied(sycl::queue& queue, std::int32_t width, std::int32_t rows, const float* height,
                              const float* sand, const float* bedrock, float* next_height, float* next_sand,
                              avalanche_rule rule);

}  // namespace arrakis

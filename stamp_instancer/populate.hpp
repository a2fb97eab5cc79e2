// The stamp instancer's run on device arrays: every instance's base height, then its stamp merged into the grids.
#pragma once

#include <sycl/sycl.hpp>

#include "parameters.hpp"

namespace stamp_instancer {

// Submits both kernels to the in-order queue and returns without waiting. First each instance's z becomes the
// unstamped terrain under it; then the stamps are merged into heights by maximum, and every cell an instance
// raises holds that instance's value and id, the lowest index winning among equal values, whatever the order of
// work. atlas and instances may be null when no instance is given.
void populate(sycl::queue& queue, float* heights, float* ids, const float* atlas, Instance* instances,
              const Parameters& params);

}  // namespace stamp_instancer

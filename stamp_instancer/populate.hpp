// The stamp instancer's run on device arrays or the caller's: every instance's base height, then its stamp merged
// into the grids.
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

// populate over the caller's arrays, each copied to the device or used in place on a CPU device; returns when the
// heights and ids are back in the caller's grids, also when an exception ends the run. The atlas and the instances
// are not copied back.
void populate_caller_arrays(sycl::queue& queue, float* heights, float* ids, const float* atlas, Instance* instances,
                            const Parameters& params);

}  // namespace stamp_instancer

// The whole-grid kernels of a run: clearing the rock grids before the first batch, and the coverage mask after
// the last.
#pragma once

#include <sycl/sycl.hpp>

namespace debris {

// Submits the kernel that sets every cell of rock_value and debris_mask to 0; nothing waits.
void clear_rock_grids(sycl::queue& queue, sycl::buffer<float, 2>& rock_value, sycl::buffer<float, 2>& debris_mask);

// Submits the kernel that sets debris_mask to 1 where rock_value is above 0 and to 0 elsewhere (NaN included);
// nothing waits.
void mark_debris(sycl::queue& queue, sycl::buffer<float, 2>& rock_value, sycl::buffer<float, 2>& debris_mask);

}  // namespace debris

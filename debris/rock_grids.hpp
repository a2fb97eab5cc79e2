// The whole-grid kernels of a run: clearing the rock grids and the kept speed marks before the first batch, and
// the coverage mask and the speed trail after the last.
#pragma once

#include <cstdint>

#include <sycl/sycl.hpp>

namespace debris {

// Submits the kernel that sets every cell of rock_value and debris_mask to 0; nothing waits.
void clear_rock_grids(sycl::queue& queue, sycl::buffer<float, 2>& rock_value, sycl::buffer<float, 2>& debris_mask);

// Submits the kernel that sets debris_mask to 1 where rock_value is above 0 and to 0 elsewhere (NaN included);
// nothing waits.
void mark_debris(sycl::queue& queue, sycl::buffer<float, 2>& rock_value, sycl::buffer<float, 2>& debris_mask);

// Submits the kernel that sets every kept speed mark to none (speed_marks.hpp); nothing waits.
void clear_speed_marks(sycl::queue& queue, sycl::buffer<std::uint64_t, 2>& speed_marks);

// Submits the kernel that writes the kept mark into every cell of speed_trail that has one and leaves the rest;
// nothing waits.
void lay_speed_trail(sycl::queue& queue, sycl::buffer<std::uint64_t, 2>& speed_marks,
                     sycl::buffer<float, 2>& speed_trail);

}  // namespace debris

// The motion kernels of a batch: one work item per particle slot, over the module's particle buffers and grids.
#pragma once

#include <cstdint>

#include <sycl/sycl.hpp>

#include "constants.hpp"
#include "records.hpp"

namespace debris {

// The buffers a motion reads and writes: the batch's slots, the terrain it slides over and the kept speed marks
// (speed_marks.hpp).
struct motion_buffers {
  sycl::buffer<DebrisMotionState>& motion_states;
  sycl::buffer<DebrisPosition>& positions;
  sycl::buffer<float, 2>& height;
  sycl::buffer<std::uint64_t, 2>& speed_marks;
  sycl::buffer<DebrisConstants>& constants;
};

// Submits one kernel in which every particle of slots 0 to count - 1 of the run's batch batch_index takes all its
// steps; nothing waits.
void launch_motion(sycl::queue& queue, const motion_buffers& buffers, std::uint32_t count, float cell_size,
                   std::uint64_t batch_index);

// Submits the passes of the two-kernel form, a force kernel and a move kernel each; nothing waits.
void launch_two_kernel_motion(sycl::queue& queue, const motion_buffers& buffers, std::uint32_t count, float cell_size,
                              float friction, std::uint64_t batch_index);

}  // namespace debris

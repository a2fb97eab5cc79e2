// The placement kernel of a batch: one work item per slot, over the module's particle buffers.
#pragma once

#include <cstdint>

#include <sycl/sycl.hpp>

#include "constants.hpp"
#include "records.hpp"

namespace debris {

// Submits the placement of slots 0 to count - 1 (count at most the buffers' 1024) with the batch seed, without
// waiting. The slots' previous contents are not read.
void launch_placement(sycl::queue& queue, sycl::buffer<DebrisMotionState>& motion_states,
                      sycl::buffer<DebrisPosition>& positions, sycl::buffer<DebrisParticle>& particles,
                      sycl::buffer<DebrisConstants>& constants, std::uint32_t count, std::uint32_t batch_seed);

}  // namespace debris

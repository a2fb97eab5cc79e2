// The slope-sampling kernel of a batch: one work item per particle, over the module's buffers.
#pragma once

#include <cstdint>

#include <sycl/sycl.hpp>

#include "constants.hpp"
#include "records.hpp"

namespace debris {

// Submits sample_slope for slots 0 to count - 1 over the N x N height grid, without waiting. cell_height_scale
// is the host's cell_height_scale_of the run's record.
void launch_slope_sampling(sycl::queue& queue, sycl::buffer<DebrisParticle>& particles, sycl::buffer<float, 2>& height,
                           sycl::buffer<DebrisConstants>& constants, std::uint32_t count, float cell_height_scale);

}  // namespace debris

// The footprint kernel of a batch: one work item per particle, over the module's buffers.
#pragma once

#include <cstdint>

#include <sycl/sycl.hpp>

#include "constants.hpp"
#include "records.hpp"

namespace debris {

// Submits place_footprint for slots 0 to count - 1, without waiting.
void launch_footprints(sycl::queue& queue, sycl::buffer<DebrisPosition>& positions,
                       sycl::buffer<DebrisParticle>& particles, sycl::buffer<DebrisConstants>& constants,
                       std::uint32_t count);

}  // namespace debris

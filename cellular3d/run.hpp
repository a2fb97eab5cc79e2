// A render as the host asks for it: planned over the caller's record and terrain before the frame, then run.
#pragma once

#include <cstdint>

#include <sycl/sycl.hpp>

#include "frame/callbacks.hpp"
#include "parameters.hpp"

namespace cellular3d {

struct planned_run {
  Parameters params;              // the caller's record with the frequency the run takes
  float terrain_top;              // the highest of the caller's heights
  std::uint64_t memory_estimate;  // for the caller's record over that terrain
};

// Writes the frequency the run takes (estimate_lattice's) into a record that refusal() accepts, where the host reads
// it back also when the device then turns the run down, and returns the record as the caller gave it.
Parameters take_frequency(Parameters& record);

// Plans the run of a record that refusal() accepts, as the caller gave it, over its params.height x params.width
// heights.
planned_run plan_run(const Parameters& asked, const float* heights);

// Renders the planned run into the caller's grids with the record's generator (Cellular3D::render).
void run(sycl::queue& queue, const planned_run& plan, float* heights, float* ids, const float* mask,
         const Callbacks& callbacks);

}  // namespace cellular3d

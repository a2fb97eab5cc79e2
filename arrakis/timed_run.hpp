// A dune run that tells the host how long it took.
#pragma once

#include <sycl/sycl.hpp>

#include "frame/callbacks.hpp"
#include "parameters.hpp"

namespace arrakis {

// Runs the simulation over the caller's grids as Arrakis does, waits for its work and delivers its errors, then
// sends the run's time (execution_time_text) through the module's callbacks copy. The time covers the grids' way
// in and out and the final wait. Returns whether the host cancelled.
bool timed_run(sycl::queue& queue, float* height, float* sand, float* trails, const Parameters& params,
               const Callbacks& callbacks);

}  // namespace arrakis

// DuneSimulation: sand moved by the wind and by avalanches over the caller's heightfield, with the run's time.
#include "arrakis/parameters.hpp"
#include "arrakis/timed_run.hpp"
#include "frame/export_frame.hpp"
#include "frame/queues.hpp"
#include "pelorin_terrain.h"

extern "C" PELORIN_API RunStatus DuneSimulation(PelorinQueue* handle, float* height, float* sand, float* trails,
                                                const DuneParameters* parameters, const Callbacks* callbacks) {
  if (handle == nullptr || height == nullptr || sand == nullptr || trails == nullptr || parameters == nullptr ||
      callbacks == nullptr)
    return refuse_run(callbacks, "dune simulation needs a queue, three grids, parameters and callbacks");
  if (const auto reason = arrakis::refusal(*parameters)) return refuse_run(callbacks, *reason);
  sycl::queue& queue = *queue_of(handle);
  const arrakis::Parameters params = *parameters;
  const Callbacks record = *callbacks;
  // The time covers the grids' way in and out and the final wait, not the memory check.
  return run_export(queue, record, module_id::arrakis, arrakis::memory_estimate(params), cancellation::not_reported,
                    [&] { return arrakis::timed_run(queue, height, sand, trails, params, record); });
}

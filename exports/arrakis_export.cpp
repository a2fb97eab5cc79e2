// DuneSimulation: sand moved by the wind and by avalanches over the caller's heightfield, with the run's time.
#include <chrono>

#include "arrakis/arrakis.hpp"
#include "arrakis/execution_time.hpp"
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
  return run_export(queue, record, module_id::arrakis, arrakis::memory_estimate(params), cancellation::not_reported,
                    [&] {
                      // The time covers the grids' way in and out and the final wait, not the memory check.
                      const auto start = std::chrono::steady_clock::now();
                      bool cancelled = false;
                      {
                        arrakis::Arrakis module(queue, height, sand, trails, params, record);
                        module.process();
                        cancelled = module.cancelled;
                      }
                      deliver_pending_errors(queue);
                      const std::chrono::duration<double, std::milli> elapsed =
                          std::chrono::steady_clock::now() - start;
                      module_callbacks(module_id::arrakis).info(arrakis::execution_time_text(elapsed.count()).c_str());
                      return cancelled;
                    });
}

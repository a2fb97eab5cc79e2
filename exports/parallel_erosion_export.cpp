// ParallelErosionSimulation: particle erosion of the caller's terrain.
#include "frame/export_frame.hpp"
#include "frame/queues.hpp"
#include "parallel_erosion/parallel_erosion.hpp"
#include "pelorin_terrain.h"

// Checks run in order (pointers, then the parameter values), and the first failure is handed to
// refuse_run. Only after every check passes are the record and parameters copied and the erosion
// run inside run_export.
extern "C" PELORIN_API RunStatus ParallelErosionSimulation(PelorinQueue* handle, float* heights,
                                                           const float* spawn_density, float* flow, float* deposition,
                                                           void* /*unused*/, float* erosion,
                                                           const ParallelErosionParameters* parameters,
                                                           const Callbacks* callbacks) {
  // Without callbacks there is no record to report to, so the call fails without a message.
  if (callbacks == nullptr) return RUN_FAILED;
  // Every call with a record says "1" first, also one that is refused or cannot fit.
  try {
    filled_in(*callbacks).info("1");
  } catch (...) {
    return RUN_FAILED;
  }
  if (handle == nullptr) return refuse_run(callbacks, "no queue");
  if (heights == nullptr || flow == nullptr || deposition == nullptr || erosion == nullptr)
    return refuse_run(callbacks, "a heights, flow, deposition or erosion grid is missing");
  if (parameters == nullptr) return refuse_run(callbacks, "no parameters");
  // refusal yields a reason only when the parameters are refused; that reason goes to refuse_run
  // unchanged.
  if (const auto reason = parallel_erosion::refusal(*parameters)) return refuse_run(callbacks, *reason);
  // The lambda captures by reference, so the run reads these local copies rather than the caller's
  // record and parameters.
  const Callbacks record = *callbacks;
  const parallel_erosion::Parameters params = *parameters;
  sycl::queue& queue = *queue_of(handle);
  return run_export(queue, record, module_id::parallel_erosion, parallel_erosion::memory_estimate(params),
                    cancellation::reported, [&] {
                      parallel_erosion::ParallelErosion run(queue, params, heights, spawn_density, flow, deposition,
                                                            erosion, record);
                      run.erode();
                      // The lambda reports whether the run stopped on a cancel, and run_export is
                      // told with cancellation::reported to take that into account.
                      return run.cancelled;
                    });
}

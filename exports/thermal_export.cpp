// ThermalSimulation: thermal erosion of the caller's heightfield, with its loose layer and erosion as results.
#include "frame/export_frame.hpp"
#include "frame/queues.hpp"
#include "pelorin_terrain.h"
#include "thermal/thermal.hpp"

// The two masks are not part of the null test; mask_refusal judges them together with the
// parameters.
extern "C" PELORIN_API RunStatus ThermalSimulation(PelorinQueue* handle, float* heights, float* sediment,
                                                   float* erosion, const float* erosion_mask,
                                                   const float* sediment_mask, const ThermalParameters* parameters,
                                                   const Callbacks* callbacks) {
  if (handle == nullptr || heights == nullptr || sediment == nullptr || erosion == nullptr || parameters == nullptr ||
      callbacks == nullptr)
    return refuse_run(
        callbacks, "thermal simulation needs a queue, heights, sediment and erosion grids, parameters and callbacks");
  // Both checks read the caller's parameters directly, and the copy is taken only once they pass.
  if (const auto reason = thermal::refusal(*parameters)) return refuse_run(callbacks, *reason);
  if (const auto reason = thermal::mask_refusal(*parameters, erosion_mask, sediment_mask))
    return refuse_run(callbacks, *reason);
  sycl::queue& queue = *queue_of(handle);
  const thermal::Parameters params = *parameters;
  const Callbacks record = *callbacks;
  return run_export(queue, record, module_id::thermal, thermal::memory_estimate(params), cancellation::reported, [&] {
    // The module exists only inside the lambda, so it lives just while run_export does the work.
    // Its cancelled flag is read after process returns.
    thermal::Thermal module(queue, heights, sediment, erosion, erosion_mask, sediment_mask, params, record);
    module.process();
    return module.cancelled;
  });
}

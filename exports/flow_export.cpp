// FlowSimulation: the drainage of the caller's heightfield as a flow map.
#include "flow/flow.hpp"
#include "frame/export_frame.hpp"
#include "frame/queues.hpp"
#include "pelorin_terrain.h"

// seed_mask is left out of the null check, so a run without a seed grid passes null; terrain_demo
// calls it both ways.
extern "C" PELORIN_API RunStatus FlowSimulation(PelorinQueue* handle, const float* heights, float* flow_map,
                                                const float* seed_mask, const FlowParameters* parameters,
                                                const Callbacks* callbacks) {
  if (handle == nullptr || heights == nullptr || flow_map == nullptr || parameters == nullptr || callbacks == nullptr)
    return refuse_run(callbacks, "flow simulation needs a queue, heights and flow map grids, parameters and callbacks");
  if (const auto reason = flow::refusal(*parameters)) return refuse_run(callbacks, *reason);
  sycl::queue& queue = *queue_of(handle);
  const flow::Parameters params = *parameters;
  const Callbacks record = *callbacks;
  // Because the run is marked cancellation::reported, the lambda returns the module's cancelled
  // flag.
  return run_export(queue, record, module_id::flow, flow::memory_estimate(params), cancellation::reported, [&] {
    // The module gets the copied parameters and callbacks, not the caller's structs.
    flow::Flow module(queue, params, heights, flow_map, seed_mask, record);
    module.process();
    return module.cancelled;
  });
}

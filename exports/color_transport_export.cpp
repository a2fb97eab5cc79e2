// ColorTransportSimulation: the caller's colours carried downhill over its heightfield.
#include "color_transport/color_transport.hpp"
#include "frame/export_frame.hpp"
#include "frame/queues.hpp"
#include "pelorin_terrain.h"

// seed_mask and length_grid are left out of the null check, so they reach the module exactly as
// given, null included.
extern "C" PELORIN_API RunStatus ColorTransportSimulation(PelorinQueue* handle, const float* input_heights,
                                                          float* colour1, float* colour2, float* colour3,
                                                          const float* seed_mask, const float* length_grid,
                                                          const ColorTransportParameters* parameters,
                                                          const Callbacks* callbacks) {
  if (handle == nullptr || input_heights == nullptr || colour1 == nullptr || colour2 == nullptr || colour3 == nullptr ||
      parameters == nullptr || callbacks == nullptr)
    return refuse_run(callbacks,
                      "colour transport needs a queue, heights and three colour grids, parameters and callbacks");
  if (const auto reason = color_transport::refusal(*parameters)) return refuse_run(callbacks, *reason);
  sycl::queue& queue = *queue_of(handle);
  // The parameters and callbacks are held as values, so the run reads the values as they were at
  // the call.
  const color_transport::Parameters params = *parameters;
  const Callbacks record = *callbacks;
  // Because this run is marked cancellation::reported, the lambda returns the module's cancelled
  // flag, whereas the exports marked not_reported return false.
  return run_export(queue, record, module_id::color_transport, color_transport::memory_estimate(params),
                    cancellation::reported, [&] {
                      color_transport::ColorTransport module(queue, params, input_heights, colour1, colour2, colour3,
                                                             seed_mask, length_grid, record);
                      module.process();
                      return module.cancelled;
                    });
}

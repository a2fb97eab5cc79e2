// Shade: the diffuse light, shadows, ambient occlusion and composed light of the caller's heightfield.
#include "frame/export_frame.hpp"
#include "frame/queues.hpp"
#include "lighting/lighting.hpp"
#include "pelorin_terrain.h"

// diffuse, shadow, occlusion and the three albedo grids are not required here. Whether null output
// grids are accepted is left to grid_refusal, which judges them against the parameters.
extern "C" PELORIN_API RunStatus Shade(PelorinQueue* handle, const float* heights, float* diffuse, float* shadow,
                                       float* occlusion, float* composed_0, float* composed_1, float* composed_2,
                                       const float* albedo_0, const float* albedo_1, const float* albedo_2,
                                       const ShadeParameters* parameters, const Callbacks* callbacks) {
  if (handle == nullptr || heights == nullptr || composed_0 == nullptr || composed_1 == nullptr ||
      composed_2 == nullptr || parameters == nullptr || callbacks == nullptr)
    return refuse_run(callbacks, "shading needs a queue, heights, three composed grids, parameters and callbacks");
  // Unlike the other exports, the parameters are converted first, so both refusals judge the
  // converted values.
  const lighting::Parameters params = *parameters;
  if (const auto reason = lighting::refusal(params)) return refuse_run(callbacks, *reason);
  // Runs only after the parameters themselves have passed, so the grid check can rely on them.
  if (const auto reason = lighting::grid_refusal(params, diffuse, shadow, occlusion))
    return refuse_run(callbacks, *reason);
  sycl::queue& queue = *queue_of(handle);
  const Callbacks record = *callbacks;
  return run_export(queue, record, module_id::lighting, lighting::memory_estimate(params), cancellation::not_reported,
                    [&] {
                      // Every pointer is passed to the module as given, including any null albedo
                      // or output grids the checks let through.
                      lighting::LightingSYCL module(queue, heights, diffuse, shadow, occlusion, composed_0, composed_1,
                                                    composed_2, albedo_0, albedo_1, albedo_2, params, record);
                      module.process();
                      return false;
                    });
}

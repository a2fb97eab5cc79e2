// SunLightIntegral: the direct sunlight the caller's heightfield receives over a range of days.
#include "frame/export_frame.hpp"
#include "frame/queues.hpp"
#include "lighting/sun_exposure.hpp"
#include "pelorin_terrain.h"

extern "C" PELORIN_API RunStatus SunLightIntegral(PelorinQueue* handle, const float* heights, float* exposure,
                                                  const ShadeParameters* parameters, const Callbacks* callbacks) {
  if (handle == nullptr || heights == nullptr || exposure == nullptr || parameters == nullptr || callbacks == nullptr)
    return refuse_run(callbacks, "sun exposure needs a queue, heights, an exposure grid, parameters and callbacks");
  const lighting::Parameters params = *parameters;
  if (const auto reason = lighting::sun_refusal(params)) return refuse_run(callbacks, *reason);
  // A handle of the run's own on the caller's queue. No module object: no progress and no cancel query.
  sycl::queue queue = *queue_of(handle);
  const Callbacks record = *callbacks;
  return run_export(queue, record, module_id::lighting, lighting::memory_estimate(params), cancellation::not_reported,
                    [&] {
                      lighting::integrate_sun_light(queue, heights, exposure, params);
                      return false;
                    },
                    {.memory_notices = false});
}

// ThermalShaper_Process: thermal shaping of a heightfield in place.
#include "../frame/export_frame.hpp"
#include "../frame/queues.hpp"
#include "../thermal_shaper/thermal_shaper.hpp"
#include "pelorin_terrain.h"

extern "C" PELORIN_API RunStatus ThermalShaper_Process(PelorinQueue* handle, float* heights, const float* mask,
                                                      const ThermalShaperParameters* parameters,
                                                      const Callbacks* callbacks) {
  sycl::queue* queue = queue_of(handle);
  if (queue == nullptr || heights == nullptr || parameters == nullptr || callbacks == nullptr) return RUN_FAILED;
  // The memory estimate needs a size; every other parameter is checked inside the run, where it is reported.
  if (parameters->width <= 0 || parameters->height <= 0) return RUN_FAILED;
  // The shaper reports progress only as it starts and never asks whether to stop.
  return run_export(*queue, *callbacks, module_id::thermal_shaper,
                    thermal_shaper::memory_estimate(*parameters, mask != nullptr), cancellation::not_reported, [&] {
                      thermal_shaper::ThermalShaper shaper(*queue, heights, mask, *parameters, *callbacks);
                      shaper.process();
                      return false;
                    });
}

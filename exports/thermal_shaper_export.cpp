// ThermalShaper_Process: thermal shaping of a heightfield in place.
#include <cstdint>
#include <limits>

#include "frame/export_frame.hpp"
#include "frame/queues.hpp"
#include "thermal_shaper/thermal_shaper.hpp"
#include "pelorin_terrain.h"

extern "C" PELORIN_API RunStatus ThermalShaper_Process(PelorinQueue* handle, float* heights, const float* mask,
                                                      const ThermalShaperParameters* parameters,
                                                      const Callbacks* callbacks) {
  sycl::queue* queue = queue_of(handle);
  if (queue == nullptr || heights == nullptr || parameters == nullptr || callbacks == nullptr) return RUN_FAILED;
  // The memory estimate needs a usable size; every other parameter is checked inside the run.
  if (parameters->width <= 0 || parameters->height <= 0)
    return refuse_run(callbacks, "thermal shaping needs a width and height of at least 1");
  if (static_cast<std::int64_t>(parameters->width) * parameters->height > std::numeric_limits<std::int32_t>::max())
    return refuse_run(callbacks, "thermal shaping takes grids of fewer than 2^31 cells");
  // The shaper reports progress only as it starts and never asks whether to stop.
  return run_export(*queue, *callbacks, module_id::thermal_shaper,
                    thermal_shaper::memory_estimate(*parameters, mask != nullptr), cancellation::not_reported, [&] {
                      thermal_shaper::ThermalShaper shaper(*queue, heights, mask, *parameters, *callbacks);
                      shaper.process();
                      return false;
                    });
}

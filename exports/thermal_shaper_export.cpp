// ThermalShaper_Process: thermal shaping of a heightfield in place.
#include "frame/export_frame.hpp"
#include "frame/queues.hpp"
#include "pelorin_terrain.h"
#include "thermal_shaper/thermal_shaper.hpp"

extern "C" PELORIN_API RunStatus ThermalShaper_Process(PelorinQueue* handle, float* heights, const float* mask,
                                                       const ThermalShaperParameters* parameters,
                                                       const Callbacks* callbacks) {
  sycl::queue* queue = queue_of(handle);
  if (queue == nullptr || heights == nullptr || parameters == nullptr || callbacks == nullptr) return RUN_FAILED;
  // The memory estimate needs a usable size; the rest of the record is refused by the run itself, inside the frame.
  if (const auto reason = thermal_shaper::size_refusal(*parameters)) return refuse_run(callbacks, *reason);
  // The shaper reports progress only as it starts and never asks whether to stop.
  return run_export(*queue, *callbacks, module_id::thermal_shaper,
                    thermal_shaper::memory_estimate(*parameters, mask != nullptr), cancellation::not_reported, [&] {
                      thermal_shaper::ThermalShaper shaper(*queue, heights, mask, *parameters, *callbacks);
                      shaper.process();
                      return false;
                    });
}

// DebrisSimulation: rock debris scattered over the caller's heightfield.
#include "debris/debris.hpp"
#include "frame/export_frame.hpp"
#include "frame/queues.hpp"
#include "pelorin_terrain.h"

// All seven pointers are required. The parameters are refused before the queue is touched, and
// only then is the module built and run inside run_export.
extern "C" PELORIN_API RunStatus DebrisSimulation(PelorinQueue* handle, float* height, float* rock_value,
                                                  float* debris_mask, float* speed_trail,
                                                  const DebrisParameters* parameters, const Callbacks* callbacks) {
  if (handle == nullptr || height == nullptr || rock_value == nullptr || debris_mask == nullptr ||
      speed_trail == nullptr || parameters == nullptr || callbacks == nullptr)
    return refuse_run(callbacks, "debris simulation needs a queue, four grids, parameters and callbacks");
  if (const auto reason = debris::refusal(*parameters)) return refuse_run(callbacks, *reason);
  sycl::queue& queue = *queue_of(handle);
  const debris::Parameters params = *parameters;
  const Callbacks record = *callbacks;
  // The run checks no device memory and sends no memory notices, so it has no estimate to give.
  constexpr std::uint64_t no_estimate = 0;
  // The last argument turns off both the memory check and the memory notices, which is why an
  // estimate of 0 is never used.
  return run_export(queue, record, module_id::debris, no_estimate, cancellation::not_reported,
                    [&] {
                      // The module is built inside the lambda, so its construction happens as part
                      // of the run_export call.
                      debris::Debris module(queue, height, rock_value, debris_mask, speed_trail, params, record);
                      module.run();
                      // Returns false because this run is declared cancellation::not_reported.
                      return false;
                    },
                    {.memory_check = false, .memory_notices = false});
}

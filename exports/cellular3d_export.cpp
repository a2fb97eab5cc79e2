// Cellular3D_Render: the top surface of 3D cellular noise under the caller's terrain, into its height and id grids.
#include "cellular3d/run.hpp"
#include "frame/export_frame.hpp"
#include "frame/queues.hpp"
#include "pelorin_terrain.h"

extern "C" PELORIN_API RunStatus Cellular3D_Render(PelorinQueue* handle, float* heights, const float* mask, float* ids,
                                                   Cellular3DParameters* parameters, const Callbacks* callbacks) {
  // Missing arguments fail the call without a word and without touching the record.
  if (handle == nullptr || heights == nullptr || ids == nullptr || parameters == nullptr || callbacks == nullptr)
    return RUN_FAILED;
  if (const auto reason = cellular3d::refusal(*parameters)) return refuse_run(callbacks, *reason);
  const cellular3d::Parameters asked = cellular3d::take_frequency(*parameters);
  sycl::queue& queue = *queue_of(handle);
  // Sizing the lattice reads every height: a device that cannot hold even the pixel grids turns the run down first.
  if (const std::optional<RunStatus> turned_down = memory_check(queue, cellular3d::pixel_memory_estimate(asked)))
    return *turned_down;
  const cellular3d::planned_run plan = cellular3d::plan_run(asked, heights);
  const Callbacks record = *callbacks;
  return run_export(queue, record, module_id::cellular3d, plan.memory_estimate, cancellation::not_reported, [&] {
    cellular3d::run(queue, plan, heights, ids, mask, record);
    return false;
  });
}

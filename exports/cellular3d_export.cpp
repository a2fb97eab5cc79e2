// Cellular3D_Render: the top surface of 3D cellular noise under the caller's terrain, into its height and id grids.
#include "cellular3d/cellular3d.hpp"
#include "frame/export_frame.hpp"
#include "frame/queues.hpp"
#include "pelorin_terrain.h"

extern "C" PELORIN_API RunStatus Cellular3D_Render(PelorinQueue* handle, float* heights, const float* mask, float* ids,
                                                   Cellular3DParameters* parameters, const Callbacks* callbacks) {
  // Missing arguments fail the call without a word and without touching the record.
  if (handle == nullptr || heights == nullptr || ids == nullptr || parameters == nullptr || callbacks == nullptr)
    return RUN_FAILED;
  cellular3d::Parameters params = *parameters;
  if (const auto reason = cellular3d::refusal(params)) return refuse_run(callbacks, *reason);
  // A cell is filled only below the terrain: the lattice needs no level far above its highest point.
  const float terrain_top = cellular3d::terrain_top(heights, params);
  const std::uint64_t estimate = cellular3d::memory_estimate(params, terrain_top);
  // The host reads back the frequency the run takes, also when the device then turns the run down.
  params.frequency = parameters->frequency = cellular3d::estimate_lattice(params).frequency;
  sycl::queue& queue = *queue_of(handle);
  const Callbacks record = *callbacks;
  return run_export(queue, record, module_id::cellular3d, estimate, cancellation::not_reported, [&] {
    cellular3d::Cellular3D module(queue, params, record, terrain_top);
    if (params.generator != 0)
      module.render<1>(heights, ids, mask);
    else
      module.render<0>(heights, ids, mask);
    return false;
  });
}

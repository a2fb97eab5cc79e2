// StampInstancer_Populate: stamps from an atlas merged into the caller's height and id grids at instances'
// positions.
#include "frame/export_frame.hpp"
#include "frame/queues.hpp"
#include "frame/usm_ptr.hpp"
#include "pelorin_terrain.h"
#include "stamp_instancer/parameters.hpp"
#include "stamp_instancer/populate.hpp"

extern "C" PELORIN_API RunStatus StampInstancer_Populate(PelorinQueue* handle, float* heights, float* ids,
                                                         const float* atlas, StampInstance* instances,
                                                         const StampInstancerParameters* parameters,
                                                         const Callbacks* callbacks) {
  if (handle == nullptr || heights == nullptr || ids == nullptr || parameters == nullptr || callbacks == nullptr)
    return refuse_run(callbacks, "stamp instancing needs a queue, heights, ids, parameters and callbacks");
  const stamp_instancer::Parameters params = *parameters;
  if (const auto reason = stamp_instancer::refusal(params)) return refuse_run(callbacks, *reason);
  if (params.instance_count > 0 && (atlas == nullptr || instances == nullptr))
    return refuse_run(callbacks, "instances need an atlas and an instance array");
  if (const auto reason = stamp_instancer::instance_refusal(params, instances)) return refuse_run(callbacks, *reason);
  sycl::queue& queue = *queue_of(handle);
  const Callbacks record = *callbacks;
  return run_export(queue, record, module_id::stamp_instancer, stamp_instancer::memory_estimate(params),
                    cancellation::not_reported, [&] {
                      // Released in the reverse order, also when an exception ends the run, so that what the
                      // kernels wrote reaches the caller's grids.
                      const sycl::range<2> grid(params.height, params.width);
                      const usm_ptr<float, 2> height_grid(grid, queue, heights, true, true);
                      const usm_ptr<float, 2> id_grid(grid, queue, ids, true, true);
                      const usm_ptr<stamp_instancer::Instance, 1> instance_array(
                          static_cast<std::size_t>(params.instance_count), queue, instances, false, true);
                      const usm_ptr<float, 2> atlas_grid(sycl::range<2>(params.atlas_height, params.atlas_width),
                                                         queue, const_cast<float*>(atlas), false, true);
                      stamp_instancer::populate(queue, height_grid->data, id_grid->data, atlas_grid->data,
                                                instance_array->data, params);
                      return false;
                    });
}

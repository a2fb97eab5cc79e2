// StampInstancer_Populate: stamps from an atlas merged into the caller's height and id grids at instances'
// positions.
#include "frame/export_frame.hpp"
#include "frame/queues.hpp"
#include "pelorin_terrain.h"
#include "stamp_instancer/parameters.hpp"
#include "stamp_instancer/populate.hpp"

// Nothing is written to heights or ids unless every check passes: the pointers, the parameter
// values, the arrays against the parameters, then the instances.
extern "C" PELORIN_API RunStatus StampInstancer_Populate(PelorinQueue* handle, float* heights, float* ids,
                                                         const float* atlas, StampInstance* instances,
                                                         const StampInstancerParameters* parameters,
                                                         const Callbacks* callbacks) {
  // atlas and instances are not in this null test; array_refusal judges them against the
  // parameters.
  if (handle == nullptr || heights == nullptr || ids == nullptr || parameters == nullptr || callbacks == nullptr)
    return refuse_run(callbacks, "stamp instancing needs a queue, heights, ids, parameters and callbacks");
  // Copied once, so every later check and the run itself read the same values.
  const stamp_instancer::Parameters params = *parameters;
  if (const auto reason = stamp_instancer::refusal(params)) return refuse_run(callbacks, *reason);
  if (const auto reason = stamp_instancer::array_refusal(params, atlas, instances))
    return refuse_run(callbacks, *reason);
  if (const auto reason = stamp_instancer::instance_refusal(params, instances)) return refuse_run(callbacks, *reason);
  sycl::queue& queue = *queue_of(handle);
  const Callbacks record = *callbacks;
  return run_export(queue, record, module_id::stamp_instancer, stamp_instancer::memory_estimate(params),
                    cancellation::not_reported, [&] {
                      // Writes straight into the caller's heights and ids grids. The lambda
                      // returns false because this step has no cancel, which matches
                      // cancellation::not_reported.
                      stamp_instancer::populate_caller_arrays(queue, heights, ids, atlas, instances, params);
                      return false;
                    });
}

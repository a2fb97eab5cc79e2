#include "run.hpp"

#include "cellular3d.hpp"

namespace cellular3d {

Parameters take_frequency(Parameters& record) {
  const Parameters asked = record;
  record.frequency = estimate_lattice(asked).frequency;
  return asked;
}

planned_run plan_run(const Parameters& asked, const float* heights) {
  planned_run plan{asked, 0.0f, 0};
  // A cell is filled only below the terrain: the lattice needs no level far above its highest point.
  plan.terrain_top = terrain_top(heights, plan.params);
  plan.memory_estimate = memory_estimate(plan.params, plan.terrain_top);
  plan.params.frequency = estimate_lattice(plan.params).frequency;
  return plan;
}

void run(sycl::queue& queue, const planned_run& plan, float* heights, float* ids, const float* mask,
         const Callbacks& callbacks) {
  Cellular3D module(queue, plan.params, callbacks, plan.terrain_top);
  module.render(heights, ids, mask);
}

}  // namespace cellular3d

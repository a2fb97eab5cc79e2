// FlowSimulation over hostile records, grids, masks, pointers, devices and cancellations.
#include <cmath>
#include <cstdint>

#include "fuzz_support.hpp"

namespace {

using P = FlowParameters;
using fuzz::most_finite;

// Every record the export accepts gives a flow map within [0, 1], over any heights and mask: the weight of a batch
// stays below 1/32 per cell, and walks end where heights stop being numbers.
const fuzz::field_range<P> ranges[] = {
    {"walk_length_factor", &P::walk_length_factor, 0.5f, -most_finite, most_finite},
    {"path_raise", &P::path_raise, 1.0f, -most_finite, most_finite},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::call_setup call(data, size, true);
  auto& [in, cancel_after, queue, shape] = call;
  P p = in.record(ranges, shape);
  in.raw(&p.seed, sizeof p.seed);
  fuzz::cap_walk_length(p.width, p.walk_length_factor);
  fuzz::guarded_grid heights = in.grid_or_null(shape, 8);
  fuzz::guarded_grid flow_map = in.grid_or_null(shape, 8);
  fuzz::guarded_grid seed_mask = in.grid_or_null(shape, 128);
  const bool with_record = in.given(8), with_parameters = in.given(8);
  const Callbacks record = fuzz::run_record();

  const RunStatus status = fuzz::call_export("FlowSimulation", FlowSimulation, queue.handle(),
                                             {heights.data(), flow_map.data(), seed_mask.data()},
                                             with_parameters ? &p : nullptr, with_record ? &record : nullptr);

  const bool missing =
      queue.handle() == nullptr || !heights.present() || !flow_map.present() || !with_parameters || !with_record;
  const bool started =
      fuzz::check_call(status, {.record_given = with_record, .must_refuse = missing || p.width < 1 || p.height < 1});
  fuzz::check_grids(status, started, shape, {&flow_map}, {&heights, &seed_mask});
  if (status == RUN_FINISHED || status == RUN_CANCELLED) {
    const float* map = flow_map.data();
    for (std::size_t i = 0; i < shape.cells; ++i)
      fuzz::check(map[i] >= 0.0f && map[i] <= 1.0f, "a flow map value outside [0, 1]");
  }
  return 0;
}

// DebrisSimulation over hostile records, square grids, pointers and devices.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "debris/batch_plan.hpp"
#include "debris/parameters.hpp"
#include "fuzz_support.hpp"

namespace {

using P = DebrisParameters;
using fuzz::least_positive;
using fuzz::most_finite;

// Within these ranges, and over heights of any terrain, a particle's speed stays far below the square root of the
// largest float, so its speed marks are finite: gravity adds at most 0.3 a step, a friction down to -1e6 at most
// 3e5, and an impact with a deflection weight within [0, 1] at most 2.
const fuzz::field_range<P> ranges[] = {
    {"extent", &P::extent, 100.0f, 1e-3f, 1e6f},
    {"height_scale", &P::height_scale, 4.0f, 1e-3f, 1e6f},
    {"max_size", &P::max_size, 2.0f, least_positive, most_finite},
    {"min_size", &P::min_size, 0.5f, 0.0f, most_finite},
    {"friction", &P::friction, 0.3f, -1e6f, most_finite},
    {"deflection", &P::deflection, 0.5f, 0.0f, 1.0f},
};
constexpr float height_lowest = -1e4f, height_highest = 1e4f;

// Within those ranges and over heights within these bounds, the rocks of one batch leave finite heights: each
// stands on the terrain as it came, at most 0.32 x max_size / height_scale grid units above its plane (the record is
// refused past the float range), plus 0.7 x the slope (below 0.26 a cell here) x 0.3 x its size in cells (rocks
// past the float range in cells are drawn nowhere), over a plane taken at most about its size away. Later batches
// stand on earlier rocks, whose piles can pass the float range.
constexpr float gentle_lowest = -0.1f, gentle_highest = 0.1f;

// Each particle takes 1000 motion steps: more particles than a batch and a few only take longer.
constexpr std::uint32_t most_particles = 1028;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::call_setup call(data, size, false, fuzz::grid_form::square);
  auto& [in, cancel_after, queue, shape] = call;
  P p = in.fields(ranges);
  // Negative sides read as the resolutions of 2^31 and more that the export refuses.
  p.resolution = static_cast<std::uint32_t>(shape.width);
  p.particle_count = std::min(in.chance(32) ? in.word() : in.byte(), most_particles);
  p.render_unmoved = in.byte();
  p.size_distribution = static_cast<std::int32_t>(in.chance(128) ? 0 : in.word());
  in.raw(&p.seed, sizeof p.seed);
  fuzz::guarded_grid heights = in.grid_or_null(shape, 8);
  fuzz::guarded_grid rock_value = in.grid_or_null(shape, 8);
  fuzz::guarded_grid debris_mask = in.grid_or_null(shape, 8);
  fuzz::guarded_grid speed_trail = in.grid_or_null(shape, 8);
  const bool with_record = in.given(8), with_parameters = in.given(8);
  const Callbacks record = fuzz::run_record();

  const RunStatus status =
      fuzz::call_export("DebrisSimulation", DebrisSimulation, queue.handle(),
                        {heights.data(), rock_value.data(), debris_mask.data(), speed_trail.data()},
                        with_parameters ? &p : nullptr, with_record ? &record : nullptr);

  const bool missing = queue.handle() == nullptr || !heights.present() || !rock_value.present() ||
                       !debris_mask.present() || !speed_trail.present() || !with_parameters || !with_record;
  const bool refused = missing || debris::refusal(p).has_value();
  fuzz::check_call(status, {.record_given = with_record, .must_refuse = refused});
  // The run sends no memory notices: every call it does not refuse starts.
  fuzz::check_grids(status, !refused, shape, {&heights, &rock_value, &debris_mask, &speed_trail}, {});
  if (status != RUN_FINISHED) return 0;
  fuzz::check(speed_trail.changed_cells_all([](float mark) { return mark >= 0.0f || std::isnan(mark); }),
              "a negative speed mark");
  if (fuzz::within(p, ranges) && heights.within(height_lowest, height_highest) &&
      !speed_trail.changed_cells_all([](float mark) { return std::isfinite(mark); }))
    fuzz::fail("a speed mark that is not finite from inputs within the documented ranges:" + fuzz::describe(p, ranges) +
               " heights " + heights.extremes());
  if (fuzz::within(p, ranges) && p.particle_count <= debris::batch_capacity &&
      heights.within(gentle_lowest, gentle_highest) && !heights.finite())
    fuzz::fail("a height that is not finite from one batch within the documented ranges:" + fuzz::describe(p, ranges) +
               " heights " + heights.extremes());
  const float* rock = rock_value.data();
  const float* mask = debris_mask.data();
  for (std::size_t i = 0; i < shape.cells; ++i) {
    fuzz::check(rock[i] >= 0.0f && rock[i] <= 1.0f, "a rock value outside [0, 1]");
    fuzz::check(mask[i] == 0.0f || mask[i] == 1.0f, "a debris mask value other than 0 and 1");
  }
  return 0;
}

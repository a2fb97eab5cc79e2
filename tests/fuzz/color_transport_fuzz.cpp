// ColorTransportSimulation over hostile records, grids, masks, pointers, devices and cancellations.
#include <cmath>
#include <cstdint>

#include "fuzz_support.hpp"

namespace {

using P = ColorTransportParameters;
using fuzz::most_finite;

// Within these ranges a batch moves each colour part of the way toward a weighted mean of colours (the own colour's
// weight 16 / (carry_bias + 0.1) - 14 is not negative), so colours within their range stay finite; the heights,
// the seeding mask and the walk lengths may hold anything.
const fuzz::field_range<P> ranges[] = {
    {"walk_length_factor", &P::walk_length_factor, 0.5f, -most_finite, most_finite},
    {"carry_bias", &P::carry_bias, 0.5f, -0.09f, 1.0f},
    {"blend_rate", &P::blend_rate, 0.5f, 0.0f, 1.0f},
    {"path_raise", &P::path_raise, 1.0f, -most_finite, most_finite},
    {"transport_amount", &P::transport_amount, 0.5f, -most_finite, most_finite},
};
constexpr float colour_lowest = -1e4f, colour_highest = 1e4f;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::call_setup call(data, size, true);
  auto& [in, cancel_after, queue, shape] = call;
  P p = in.record(ranges, shape);
  p.no_random_directions = in.byte();
  in.raw(&p.seed, sizeof p.seed);
  fuzz::cap_walk_length(p.width, p.walk_length_factor);
  fuzz::guarded_grid heights = in.grid_or_null(shape, 8);
  fuzz::guarded_grid colour1 = in.grid_or_null(shape, 8);
  fuzz::guarded_grid colour2 = in.grid_or_null(shape, 8);
  fuzz::guarded_grid colour3 = in.grid_or_null(shape, 8);
  fuzz::guarded_grid seed_mask = in.grid_or_null(shape, 128);
  fuzz::guarded_grid length_grid = in.grid_or_null(shape, 128);
  const bool with_record = in.given(8), with_parameters = in.given(8);
  const Callbacks record = fuzz::run_record();

  const RunStatus status = fuzz::call_export(
      "ColorTransportSimulation", ColorTransportSimulation, queue.handle(),
      {heights.data(), colour1.data(), colour2.data(), colour3.data(), seed_mask.data(), length_grid.data()},
      with_parameters ? &p : nullptr, with_record ? &record : nullptr);

  const bool missing = queue.handle() == nullptr || !heights.present() || !colour1.present() || !colour2.present() ||
                       !colour3.present() || !with_parameters || !with_record;
  // A batch moves a cell at most the whole way to its blend of colours.
  const bool blend_beyond_range = !(p.blend_rate >= 0.0f && p.blend_rate <= 1.0f);
  const bool started = fuzz::check_call(
      status,
      {.record_given = with_record, .must_refuse = missing || p.width < 1 || p.height < 1 || blend_beyond_range});
  fuzz::check_grids(status, started, shape, {&colour1, &colour2, &colour3}, {&heights, &seed_mask, &length_grid});
  const bool colours_within = colour1.within(colour_lowest, colour_highest) &&
                              colour2.within(colour_lowest, colour_highest) &&
                              colour3.within(colour_lowest, colour_highest);
  fuzz::check_finite(status, fuzz::within(p, ranges) && colours_within, {&colour1, &colour2, &colour3},
                     [&] { return fuzz::describe(p, ranges) + " colours " + colour1.extremes(); });
  return 0;
}

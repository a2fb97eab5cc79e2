// SunLightIntegral over hostile records, day ranges, square grids, pointers and devices.
#include <cmath>
#include <cstdint>

#include "fuzz_support.hpp"
#include "lighting/parameters.hpp"

namespace {

using P = ShadeParameters;
using fuzz::most_finite;

// The exposure is never negative nor a number that is not finite, whatever the record: the sums are integers and
// the upsampling cuts everything that is not above 0.
const fuzz::field_range<P> ranges[] = {
    {"extent", &P::extent, 4000.0f, -most_finite, most_finite},
    {"height_scale", &P::height_scale, 600.0f, -most_finite, most_finite},
    {"latitude", &P::latitude, 45.0f, -most_finite, most_finite},
    {"azimuth_offset", &P::azimuth_offset, 0.0f, -most_finite, most_finite},
    {"extinction", &P::extinction, 0.05f, 0.0f, most_finite},
};

// Mostly a day number of the year, now and then one just outside it or any integer.
std::int32_t day_number(fuzz::input& in) {
  switch (in.byte() % 16) {
    case 0:
      return static_cast<std::int32_t>(in.word());
    case 1:
      return in.pick({0, 367, -1, 365 + 366, INT32_MIN, INT32_MAX});
    default:
      return 1 + static_cast<std::int32_t>(in.word() % 366);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::call_setup call(data, size, false, fuzz::grid_form::square);
  auto& [in, cancel_after, queue, shape] = call;
  P p = in.record(ranges, shape);
  p.first_day = day_number(in);
  p.last_day = in.chance(64) ? p.first_day : day_number(in);
  fuzz::guarded_grid heights = in.grid_or_null(shape, 8);
  fuzz::guarded_grid exposure = in.grid_or_null(shape, 8);
  const bool with_record = in.given(8), with_parameters = in.given(8);
  const Callbacks record = fuzz::run_record();

  const RunStatus status =
      fuzz::call_export("SunLightIntegral", SunLightIntegral, queue.handle(), {heights.data(), exposure.data()},
                        with_parameters ? &p : nullptr, with_record ? &record : nullptr);

  const bool missing =
      queue.handle() == nullptr || !heights.present() || !exposure.present() || !with_parameters || !with_record;
  const bool refused = missing || lighting::sun_refusal(p).has_value();
  fuzz::check_call(status, {.record_given = with_record, .must_refuse = refused, .reports_cancellation = false});
  // The run sends no memory notices: every call it does not refuse starts.
  fuzz::check_grids(status, !refused, shape, {&exposure}, {&heights});
  const fuzz::host_log& log = fuzz::host();
  fuzz::check(log.progress.empty(), "the sun exposure reported progress");
  fuzz::check(log.cancel_queries == 0, "the sun exposure asked the cancel query");
  fuzz::check(log.notices.empty(), "the sun exposure sent a memory notice");
  if (status != RUN_FINISHED) return 0;
  for (std::size_t i = 0; i < shape.cells; ++i)
    fuzz::check(std::isfinite(exposure.data()[i]) && exposure.data()[i] >= 0.0f, "an exposure below 0 or not finite");
  return 0;
}

// ThermalShaper_Process over hostile records, grids, masks, pointers and devices.
#include <cstdint>

#include "fuzz_support.hpp"

namespace {

using P = ThermalShaperParameters;
using fuzz::most_finite;

// Within the documented ranges, over heights of any terrain and gains that keep the relief in range (the header
// leaves values beyond unchecked), the heights must come back finite.
const fuzz::field_range<P> ranges[] = {
    {"scale", &P::scale, 1000.0f, 1e-3f, 1e6f},         {"slope_divisor", &P::slope_divisor, 1000.0f, 1e-3f, 1e6f},
    {"level_span", &P::level_span, 100.0f, 0.0f, 1e6f}, {"blend", &P::blend, 1.0f, 0.0f, 1.0f},
    {"strength", &P::strength, -1.0f, -10.0f, 10.0f},   {"detail_gain", &P::detail_gain, 1.0f, 0.0f, 10.0f},
};
constexpr float height_lowest = -1e4f, height_highest = 1e4f;
constexpr float mask_lowest = 0.0f, mask_highest = 1e3f;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The export refuses grids of 2^31 cells or more on every device.
  fuzz::call_setup call(data, size, true);
  auto& [in, cancel_after, queue, shape] = call;
  P p = in.record(ranges, shape);
  fuzz::guarded_grid heights = in.grid_or_null(shape, 8);
  fuzz::guarded_grid mask = in.grid_or_null(shape, 128);
  const bool with_record = in.given(8), with_parameters = in.given(8);
  const Callbacks record = fuzz::run_record();

  const RunStatus status =
      fuzz::call_export("ThermalShaper_Process", ThermalShaper_Process, queue.handle(), {heights.data(), mask.data()},
                        with_parameters ? &p : nullptr, with_record ? &record : nullptr);

  // A missing queue, grid or record is refused without a text; on any failure the heights stay as they came.
  const bool missing = queue.handle() == nullptr || !heights.present() || !with_parameters;
  fuzz::check_call(status, {.record_given = with_record,
                            .must_refuse = missing || !with_record || p.width < 1 || p.height < 1,
                            .text_optional = missing,
                            .reports_cancellation = false});
  fuzz::check_grids(status, status == RUN_FINISHED, shape, {&heights}, {&mask});
  fuzz::check_finite(status,
                     fuzz::within(p, ranges) && heights.within(height_lowest, height_highest) &&
                         mask.within(mask_lowest, mask_highest),
                     {&heights}, [&] {
                       return fuzz::describe(p, ranges) + " heights " + heights.extremes() + " mask " + mask.extremes();
                     });
  return 0;
}

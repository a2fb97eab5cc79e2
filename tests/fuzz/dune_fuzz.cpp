// DuneSimulation over hostile records, square grids, pointers, devices and cancellations.
#include <cmath>
#include <cstdint>

#include "arrakis/parameters.hpp"
#include "fuzz_support.hpp"

namespace {

using P = DuneParameters;
using fuzz::most_finite;

// Within these ranges, and over heights and sand within the bounds below, outputs are finite: the cell height
// scale k = horizontal_extent / (W x vertical_extent) lies within [2e-11, 4e7] and any repose angle gives a talus
// within k x pi / 2; no mover sheds more than a cell's sand, so the sum of the sand's magnitudes never grows and
// every surface difference and shed amount stays far below the square root of the largest float.
const fuzz::field_range<P> ranges[] = {
    {"duration", &P::duration, 0.001f, 0.0f, most_finite},
    {"repose_angle", &P::repose_angle, 30.0f, -most_finite, most_finite},
    {"horizontal_extent", &P::horizontal_extent, 100.0f, 1e-3f, 1e6f},
    {"vertical_extent", &P::vertical_extent, 5.0f, 1e-3f, 1e6f},
};
constexpr float height_lowest = -1e4f, height_highest = 1e4f;
constexpr float sand_lowest = -1e4f, sand_highest = 1e4f;

// Each iteration launches some 27 kernels: runs of a few only take longer.
constexpr float longest_duration = 4.0f / 2560.0f;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::call_setup call(data, size, true, fuzz::grid_form::square);
  auto& [in, cancel_after, queue, shape] = call;
  P p = in.record(ranges, shape);
  // Now and then a record whose height is not its width, which the export refuses.
  if (shape.usable && in.chance(16)) p.height += 1 + in.byte() % fuzz::max_extent;
  p.detail_limit = in.number(1.0f, -most_finite, most_finite);
  in.raw(&p.reserved16, sizeof p.reserved16);
  in.raw(&p.reserved24, sizeof p.reserved24);
  // Records the export refuses keep their duration, so that those of 2^31 iterations and more stay refused.
  if (!arrakis::refusal(p) && p.duration > longest_duration) p.duration = longest_duration;
  fuzz::guarded_grid height = in.grid_or_null(shape, 8);
  fuzz::guarded_grid sand = in.grid_or_null(shape, 8);
  fuzz::guarded_grid trails = in.grid_or_null(shape, 8);
  const bool with_record = in.given(8), with_parameters = in.given(8);
  const Callbacks record = fuzz::run_record();

  const RunStatus status =
      fuzz::call_export("DuneSimulation", DuneSimulation, queue.handle(), {height.data(), sand.data(), trails.data()},
                        with_parameters ? &p : nullptr, with_record ? &record : nullptr);

  const bool missing = queue.handle() == nullptr || !height.present() || !sand.present() || !trails.present() ||
                       !with_parameters || !with_record;
  const bool refused = missing || arrakis::refusal(p).has_value();
  // A cancelled run ends with status 0.
  const bool started =
      fuzz::check_call(status, {.record_given = with_record, .must_refuse = refused, .reports_cancellation = false});
  fuzz::check_grids(status, started, shape, {&height, &sand, &trails}, {});
  if (status != RUN_FINISHED) return 0;
  const fuzz::host_log& log = fuzz::host();
  fuzz::check(log.info.size() == 1 && log.info[0].starts_with("Execution time: ") && log.info[0].ends_with(" ms"),
              "a finished run did not send its time once");
  const float* surface = height.data();
  const float* bedrock = height.before();
  const float* thickness = sand.data();
  for (std::size_t i = 0; i < shape.cells; ++i) {
    const float kept = bedrock[i] + thickness[i];
    fuzz::check(surface[i] == kept || (std::isnan(surface[i]) && std::isnan(kept)),
                "a surface that is not the bedrock plus the sand");
    fuzz::check(trails.data()[i] >= 0.0f, "a trail density below 0 or not a number");
  }
  if (fuzz::within(p, ranges) && height.within(height_lowest, height_highest) &&
      sand.within(sand_lowest, sand_highest) && !(height.finite() && sand.finite() && trails.finite()))
    fuzz::fail("non-finite outputs from inputs within the documented ranges:" + fuzz::describe(p, ranges) +
               " heights " + height.extremes() + " sand " + sand.extremes());
  return 0;
}

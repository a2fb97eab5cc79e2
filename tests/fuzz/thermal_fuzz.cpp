// ThermalSimulation over hostile records, grids, masks, pointers, devices and cancellations.
#include <cmath>
#include <cstdint>
#include <limits>

#include "fuzz_support.hpp"

namespace {

using P = ThermalParameters;
using fuzz::least_positive;
using fuzz::most_finite;

constexpr float infinity = std::numeric_limits<float>::infinity();

// Within the documented ranges, and over heights of any terrain (the header leaves slopes far beyond any terrain
// unchecked), every output must be finite.
const fuzz::field_range<P> ranges[] = {
    {"duration", &P::duration, 0.01f, least_positive, most_finite},
    {"erosion_rate", &P::erosion_rate, 0.5f, 0.0f, 1e3f},
    {"curvature", &P::curvature, 0.25f, 0.0f, 1.0f},
    {"talus_angle", &P::talus_angle, 35.0f, 0.0f, 90.0f},
    {"feature_size", &P::feature_size, 100.0f, 0.0f, infinity},
    {"world_size", &P::world_size, 1000.0f, 1e-3f, 1e6f},
    {"world_height", &P::world_height, 100.0f, 1e-3f, 1e6f},
    {"sediment_removal", &P::sediment_removal, 0.5f, 0.0f, 1.0f},
};
constexpr float height_lowest = -1e4f, height_highest = 1e4f;
constexpr float mask_lowest = 0.0f, mask_highest = 1.0f;

// A longer duration only takes longer.
constexpr float longest_duration = 0.02f;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::call_setup call(data, size, false);
  auto& [in, cancel_after, queue, shape] = call;
  P p = in.record(ranges, shape);
  // Raw bytes other than 0 and 1 are no bool a C host can pass.
  p.use_erosion_mask = in.byte() & 1;
  p.use_sediment_mask = in.byte() & 1;
  // A mask in use is read whole on the host before the device is asked, so the sizes no device holds, whose grids
  // here are stand-ins of a few cells, come without masks in use.
  if (!shape.usable) p.use_erosion_mask = p.use_sediment_mask = false;
  if (std::isfinite(p.duration) && p.duration > longest_duration) p.duration = longest_duration;
  fuzz::guarded_grid heights = in.grid_or_null(shape, 8);
  fuzz::guarded_grid sediment = in.grid_or_null(shape, 8);
  fuzz::guarded_grid erosion = in.grid_or_null(shape, 8);
  fuzz::guarded_grid erosion_mask = in.grid_or_null(shape, 128);
  fuzz::guarded_grid sediment_mask = in.grid_or_null(shape, 128);
  const bool with_record = in.given(8), with_parameters = in.given(8);
  const Callbacks record = fuzz::run_record();

  const RunStatus status =
      fuzz::call_export("ThermalSimulation", ThermalSimulation, queue.handle(),
                        {heights.data(), sediment.data(), erosion.data(), erosion_mask.data(), sediment_mask.data()},
                        with_parameters ? &p : nullptr, with_record ? &record : nullptr);

  const bool missing = queue.handle() == nullptr || !heights.present() || !sediment.present() || !erosion.present() ||
                       !with_parameters || !with_record;
  const bool started =
      fuzz::check_call(status, {.record_given = with_record, .must_refuse = missing || p.width < 1 || p.height < 1});
  fuzz::check_grids(status, started, shape, {&heights, &sediment, &erosion}, {&erosion_mask, &sediment_mask});
  const bool masks_within = (!p.use_erosion_mask || erosion_mask.within(mask_lowest, mask_highest)) &&
                            (!p.use_sediment_mask || sediment_mask.within(mask_lowest, mask_highest));
  fuzz::check_finite(status, fuzz::within(p, ranges) && heights.within(height_lowest, height_highest) && masks_within,
                     {&heights, &sediment, &erosion},
                     [&] { return fuzz::describe(p, ranges) + " heights " + heights.extremes(); });
  return 0;
}

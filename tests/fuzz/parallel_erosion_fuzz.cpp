// ParallelErosionSimulation over hostile records, grids, pointers, devices and cancellations.
#include <cmath>
#include <cstdint>

#include "fuzz_support.hpp"

namespace {

using P = ParallelErosionParameters;
using fuzz::least_positive;
using fuzz::most_finite;

// Within the documented ranges (shaping that smooths, at most at strength 1), over heights of any terrain (the
// header leaves slopes far beyond any terrain unchecked), every output must be finite.
const fuzz::field_range<P> ranges[] = {
    {"terrain_size", &P::terrain_size, 1000.0f, 1e-3f, 1e6f},
    {"height_scale", &P::height_scale, 100.0f, 1e-3f, 1e6f},
    {"feature_size", &P::feature_size, 100.0f, 0.0f, 1e6f},
    {"iterations", &P::iterations, 4.0f, -most_finite, most_finite},
    {"erosion_strength", &P::erosion_strength, 0.5f, 0.0f, 1e3f},
    {"shape_strength", &P::shape_strength, 0.5f, -most_finite, 1.0f},
    {"shape_factor", &P::shape_factor, 0.5f, 0.0f, 1.0f},
    {"shape_scale", &P::shape_scale, 0.25f, 0.0f, 1e3f},
    {"slope_factor", &P::slope_factor, 1.0f, -1e3f, 1e3f},
    {"slope_limit_angle", &P::slope_limit_angle, 30.0f, 0.0f, 89.0f},
    {"flat_deposition", &P::flat_deposition, 0.5f, 0.0f, 1e3f},
    {"flat_angle", &P::flat_angle, 5.0f, 0.0f, 89.0f},
    {"band_deposition", &P::band_deposition, 0.5f, 0.0f, 1e3f},
    {"band_angle", &P::band_angle, 20.0f, 0.0f, 89.0f},
    {"capacity_blend", &P::capacity_blend, 0.3f, 0.0f, 1.0f},
};
// Heights within plus or minus 1e4 must yield finite outputs once the record is within its ranges.
constexpr float height_lowest = -1e4f, height_highest = 1e4f;
// Any finite density counts as within range.
constexpr float density_lowest = -most_finite, density_highest = most_finite;

// More iterations only take longer.
constexpr float most_iterations = 32.0f;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::call_setup call(data, size, false);
  auto& [in, cancel_after, queue, shape] = call;
  P p = in.record(ranges, shape);
  // The seed takes any 32 bits.
  p.seed = static_cast<std::int32_t>(in.word());
  // The reserved fields take raw bits, which the export must ignore.
  in.raw(&p.reserved20, sizeof p.reserved20);
  in.raw(&p.reserved28, sizeof p.reserved28);
  in.raw(&p.reserved40, sizeof p.reserved40);
  // A finite count above 32 drops to 32 (1e6 becomes 32), which stays within the range; NaN and
  // infinities pass through unchanged.
  if (std::isfinite(p.iterations) && p.iterations > most_iterations) p.iterations = most_iterations;
  fuzz::guarded_grid heights = in.grid_or_null(shape, 8);
  // The density grid is null about five times in eight and the unused grid half the time; neither
  // counts as missing, so the export must accept them null.
  fuzz::guarded_grid density = in.grid_or_null(shape, 160);
  fuzz::guarded_grid flow = in.grid_or_null(shape, 8);
  fuzz::guarded_grid deposition = in.grid_or_null(shape, 8);
  fuzz::guarded_grid erosion = in.grid_or_null(shape, 8);
  fuzz::guarded_grid unused = in.grid_or_null(shape, 128);
  const bool with_record = in.given(8), with_parameters = in.given(8);
  const Callbacks record = fuzz::run_record();

  const RunStatus status =
      fuzz::call_export("ParallelErosionSimulation", ParallelErosionSimulation, queue.handle(),
                        {heights.data(), density.data(), flow.data(), deposition.data(), unused.data(), erosion.data()},
                        with_parameters ? &p : nullptr, with_record ? &record : nullptr);

  const bool missing = queue.handle() == nullptr || !heights.present() || !flow.present() || !deposition.present() ||
                       !erosion.present() || !with_parameters || !with_record;
  const bool started =
      fuzz::check_call(status, {.record_given = with_record, .must_refuse = missing || p.width < 1 || p.height < 1});
  // Density and the unused grid are read-only; the other four may change only once the run
  // started.
  fuzz::check_grids(status, started, shape, {&heights, &flow, &deposition, &erosion}, {&density, &unused});
  // The check holds only for finished or cancelled runs whose record, heights and density were all
  // within range.
  fuzz::check_finite(
      status,
      fuzz::within(p, ranges) && heights.within(height_lowest, height_highest) &&
          density.within(density_lowest, density_highest),
      {&heights, &flow, &deposition, &erosion},
      [&] { return fuzz::describe(p, ranges) + " heights " + heights.extremes() + " density " + density.extremes(); });
  return 0;
}

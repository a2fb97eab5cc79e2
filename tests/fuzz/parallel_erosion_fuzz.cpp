// ParallelErosionSimulation over hostile records, grids, pointers, devices and cancellations.
#include <cmath>
#include <cstdint>

#include "fuzz_support.hpp"

namespace {

using P = ParallelErosionParameters;
using fuzz::least_positive;
using fuzz::most_finite;

// The documented ranges: within them every output must be finite. For now they are what the export does not
// refuse, over grids of finite heights and spawn densities.
const fuzz::field_range<P> ranges[] = {
    {"terrain_size", &P::terrain_size, 1000.0f, least_positive, most_finite},
    {"height_scale", &P::height_scale, 100.0f, least_positive, most_finite},
    {"feature_size", &P::feature_size, 100.0f, 0.0f, most_finite},
    {"iterations", &P::iterations, 4.0f, -most_finite, most_finite},
    {"erosion_strength", &P::erosion_strength, 0.5f, -most_finite, most_finite},
    {"shape_strength", &P::shape_strength, 0.5f, -most_finite, most_finite},
    {"shape_factor", &P::shape_factor, 0.5f, -most_finite, most_finite},
    {"shape_scale", &P::shape_scale, 0.25f, 0.0f, most_finite},
    {"slope_factor", &P::slope_factor, 1.0f, -most_finite, most_finite},
    {"slope_limit_angle", &P::slope_limit_angle, 30.0f, -most_finite, most_finite},
    {"flat_deposition", &P::flat_deposition, 0.5f, -most_finite, most_finite},
    {"flat_angle", &P::flat_angle, 5.0f, -most_finite, most_finite},
    {"band_deposition", &P::band_deposition, 0.5f, -most_finite, most_finite},
    {"band_angle", &P::band_angle, 20.0f, -most_finite, most_finite},
    {"capacity_blend", &P::capacity_blend, 0.3f, -most_finite, most_finite},
};
constexpr float height_lowest = -most_finite, height_highest = most_finite;
constexpr float density_lowest = -most_finite, density_highest = most_finite;

// More iterations only take longer.
constexpr float most_iterations = 32.0f;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::input in(data, size);
  fuzz::reset_host(in.cancel_after());
  const fuzz::fuzz_queue queue(in);
  const fuzz::grid_shape shape = in.shape(false, queue.small_device());
  P p = in.record(ranges, shape);
  p.seed = static_cast<std::int32_t>(in.word());
  in.raw(&p.reserved20, sizeof p.reserved20);
  in.raw(&p.reserved28, sizeof p.reserved28);
  in.raw(&p.reserved40, sizeof p.reserved40);
  if (std::isfinite(p.iterations) && p.iterations > most_iterations) p.iterations = most_iterations;
  fuzz::guarded_grid heights = in.grid_or_null(shape, 8);
  fuzz::guarded_grid density = in.grid_or_null(shape, 160);
  fuzz::guarded_grid flow = in.grid_or_null(shape, 8);
  fuzz::guarded_grid deposition = in.grid_or_null(shape, 8);
  fuzz::guarded_grid erosion = in.grid_or_null(shape, 8);
  fuzz::guarded_grid unused = in.grid_or_null(shape, 128);
  const bool with_record = in.given(8), with_parameters = in.given(8);
  const Callbacks record = fuzz::run_record();

  const RunStatus status = ParallelErosionSimulation(
      queue.handle(), heights.data(), density.data(), flow.data(), deposition.data(), unused.data(), erosion.data(),
      with_parameters ? &p : nullptr, with_record ? &record : nullptr);

  const bool missing = queue.handle() == nullptr || !heights.present() || !flow.present() || !deposition.present() ||
                       !erosion.present() || !with_parameters || !with_record;
  const bool started = fuzz::check_call(
      status, {.record_given = with_record, .must_refuse = missing || p.width < 1 || p.height < 1});
  fuzz::check_grids(status, started, shape, {&heights, &flow, &deposition, &erosion}, {&density, &unused});
  fuzz::check_finite(status,
                     fuzz::within(p, ranges) && heights.within(height_lowest, height_highest) &&
                         density.within(density_lowest, density_highest),
                     {&heights, &flow, &deposition, &erosion}, [&] {
                       return fuzz::describe(p, ranges) + " heights " + heights.extremes() + " density " +
                              density.extremes();
                     });
  return 0;
}

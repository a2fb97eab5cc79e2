// Cellular3D_Render over hostile records, grids, masks, pointers and devices.
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "cellular3d/lattice_layout.hpp"
#include "cellular3d/parameters.hpp"
#include "fuzz_support.hpp"

namespace {

using P = Cellular3DParameters;
using fuzz::most_finite;

const fuzz::field_range<P> ranges[] = {
    {"frequency", &P::frequency, 16.0f, 0.0f, most_finite},
    {"mask_strength", &P::mask_strength, 0.1f, -most_finite, most_finite},
    {"extent_x", &P::extent_x, 1.0f, 0.0f, most_finite},
    {"extent_y", &P::extent_y, 1.0f, 0.0f, most_finite},
    {"height_range", &P::height_range, 1.0f, 0.0f, most_finite},
    {"jitter_x", &P::jitter_x, 1.0f, -most_finite, most_finite},
    {"jitter_y", &P::jitter_y, 1.0f, -most_finite, most_finite},
    {"jitter_z", &P::jitter_z, 1.0f, -most_finite, most_finite},
    {"world_size", &P::world_size, 1.0f, fuzz::least_positive, most_finite},
    {"z_stretch", &P::z_stretch, 1.0f, 0.0f, most_finite},
};

// Larger lattices only take longer: the frequency of a usable record is lowered until its render makes about this
// many cells.
constexpr double most_fuzzed_cells = 2e5;

// The cells the render of a record makes over the highest terrain, margins included.
double made_cells(P p) {
  p.frequency = cellular3d::estimate_lattice(p).frequency;
  return static_cast<double>(cellular3d::layout_of(p).cells());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::call_setup call(data, size, false);
  auto& [in, cancel_after, queue, shape] = call;
  P p = in.record(ranges, shape);
  p.seed = static_cast<std::int32_t>(in.word());
  p.generator = in.pick<std::int32_t>({0, 1, -1, 7});
  // Grids of sizes the export turns down make no lattice.
  if (shape.usable && !cellular3d::refusal(p)) {
    if (const double cells = made_cells(p); cells > most_fuzzed_cells)
      p.frequency =
          cellular3d::estimate_lattice(p).frequency * static_cast<float>(std::cbrt(most_fuzzed_cells / cells));
    // The margins do not shrink with the frequency: a lattice that is mostly margin shrinks only linearly.
    for (int halvings = 0; halvings < 256 && made_cells(p) > 2 * most_fuzzed_cells; ++halvings) p.frequency *= 0.5f;
  }
  fuzz::guarded_grid heights = in.grid_or_null(shape, 8);
  fuzz::guarded_grid mask = in.grid_or_null(shape, 96);
  fuzz::guarded_grid ids = in.grid_or_null(shape, 8);
  const bool with_record = in.given(8), with_parameters = in.given(8);
  const Callbacks record = fuzz::run_record();
  const P given = p;

  const RunStatus status = fuzz::call_export("Cellular3D_Render", Cellular3D_Render, queue.handle(),
                                             {heights.data(), mask.data(), ids.data()}, with_parameters ? &p : nullptr,
                                             with_record ? &record : nullptr);

  // Missing arguments fail without a text.
  const bool missing =
      queue.handle() == nullptr || !heights.present() || !ids.present() || !with_parameters || !with_record;
  const bool refused = missing || cellular3d::refusal(given).has_value();
  const bool started = fuzz::check_call(
      status,
      {.record_given = with_record, .must_refuse = refused, .text_optional = missing, .reports_cancellation = false});
  fuzz::check_grids(status, started, shape, {&heights, &ids}, {&mask});
  if (refused) {
    fuzz::check(std::bit_cast<std::uint32_t>(p.frequency) == std::bit_cast<std::uint32_t>(given.frequency),
                "a refused call wrote its frequency");
    return 0;
  }
  if (status != RUN_FAILED)
    fuzz::check(p.frequency == cellular3d::estimate_lattice(given).frequency,
                "the frequency written back is not "
                "the one the run takes");
  if (status != RUN_FINISHED) return 0;
  fuzz::check(fuzz::host().progress == std::vector<double>{0.0} && fuzz::host().cancel_queries == 0,
              "progress other than 0 once, or a cancel query");
  for (std::size_t k = 0; k < shape.cells; ++k) {
    fuzz::check(heights.data()[k] >= 0.0f && heights.data()[k] <= most_finite,
                "a height below 0, infinite or not a number");
    fuzz::check(ids.data()[k] >= 0.0f && ids.data()[k] <= 1.0f, "an id outside [0, 1]");
  }
  return 0;
}

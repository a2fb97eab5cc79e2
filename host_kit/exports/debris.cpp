// DebrisSimulation: no memory check and no notices; never cancelled.
#include <cstdint>

#include "export_invoker.hpp"
#include "host_kit/demo_parameters.hpp"
#include "row_helpers.hpp"

namespace {

// The example host's particles, as many per cell.
export_call debris_call(std::size_t width, std::size_t) {
  // The record and grids come from the width alone, and the height asked is ignored, because the
  // row is square_only.
  DebrisParameters parameters = demo_debris_parameters(static_cast<std::uint32_t>(width));
  // The demo's particle count is rescaled to width x width cells, matching the file's "as many per
  // cell".
  parameters.particle_count = per_cell_count(parameters.particle_count, width, width);
  std::vector<call_argument> arguments;
  // Every grid is width x width so that it matches the square record.
  arguments.push_back(in_out("height", row_terrain(width, width)));
  arguments.push_back(output("rock_value", width, width));
  arguments.push_back(output("debris_mask", width, width));
  // speed_trail is read as well as written, so it gets a grid of its own rather than an output
  // slot.
  arguments.push_back(in_out("speed_trail", float_grid(width, width)));
  // Passing the width as both sizes makes width() and height() report a square call.
  return {width, width, std::move(arguments), record_of(parameters)};
}

const export_benchmark benchmarks[] = {{"debris_bench", "BM_DebrisSimulation/0/0", "1024 x 1024, 16,384 rocks"}};

const export_row rows[] = {
    {.name = "DebrisSimulation",
     .kind = export_kind::computing,
     .module = "debris",
     .source = "exports/debris_export.cpp",
     .frame = {.memory_check = false, .memory_notices = false, .reports_cancellation = false, .takes_callbacks = true},
     .square_only = true,
     .usable_call = debris_call,
     .misuse = "resolution 0",
     .misuse_call = [](export_call& call) { call.record<DebrisParameters>().resolution = 0; },
     .unusable_size = [](export_call& call) { call.record<DebrisParameters>().resolution = 0; },
     .invoke = invoke_export<decltype(DebrisSimulation)>,
     .benchmarks = benchmarks,
     .fuzz_target = "debris_fuzz"},
};

}  // namespace

std::span<const export_row> debris_rows() { return rows; }

// DuneSimulation: a cancelled run still returns RUN_FINISHED.
#include <cstdint>

#include "export_invoker.hpp"
#include "host_kit/demo_parameters.hpp"
#include "row_helpers.hpp"

namespace {

// The terrain raised to the dune field's relief under sand of its depth, as the example host drifts it, for
// iterations in proportion to its width.
export_call dune_call(std::size_t width, std::size_t) {
  DuneParameters parameters = demo_dune_parameters(static_cast<std::int32_t>(width));
  parameters.duration = per_width(parameters.duration, width);
  float_grid sand = scaled(row_mask(width, width, 1), demo_dune_sand_depth);
  std::vector<call_argument> arguments;
  arguments.push_back(in_out("height", scaled(row_terrain(width, width), demo_dune_relief)));
  arguments.push_back(in_out("sand", std::move(sand)));
  arguments.push_back(output("trails", width, width));
  return {width, width, std::move(arguments), record_of(parameters)};
}

const export_benchmark benchmarks[] = {{"arrakis_bench", "BM_DuneSimulation/0/1024", "1024 x 1024"},
                                       {"arrakis_bench", "BM_DuneSimulation/0/64", "64 x 64"}};

const export_row rows[] = {
    {.name = "DuneSimulation",
     .kind = export_kind::computing,
     .module = "arrakis",
     .source = "exports/arrakis_export.cpp",
     .frame = checked_frame,
     .square_only = true,
     .usable_call = dune_call,
     .misuse = "a grid that is not square",
     .misuse_call = [](export_call& call) { --call.record<DuneParameters>().height; },
     .unusable_size = without_columns<DuneParameters>,
     .invoke = invoke_export<decltype(DuneSimulation)>,
     .benchmarks = benchmarks,
     .fuzz_target = "dune_fuzz"},
};

}  // namespace

std::span<const export_row> dune_rows() { return rows; }

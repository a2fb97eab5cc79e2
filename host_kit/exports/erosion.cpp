// The erosion exports: ParallelErosionSimulation, ThermalShaper_Process, ThermalSimulation.
#include <cstdint>

#include "export_invoker.hpp"
#include "host_kit/demo_parameters.hpp"
#include "row_helpers.hpp"

namespace {

// Narrows a size to the records' int32 fields; there is no range check.
std::int32_t int32(std::size_t n) { return static_cast<std::int32_t>(n); }

// The example host's particle iterations per level, in proportion to the width.
export_call particle_erosion_call(std::size_t width, std::size_t height) {
  // Only iterations is changed after the demo record is built; every other field keeps the demo's
  // values.
  ParallelErosionParameters parameters = demo_erosion_parameters(int32(width), int32(height));
  parameters.iterations = per_width(parameters.iterations, width);
  std::vector<call_argument> arguments;
  // heights is the only grid the export both reads and writes; flow, deposition and erosion are
  // outputs only.
  arguments.push_back(in_out("heights", row_terrain(width, height)));
  // spawn_density is built with values but left out; the "spawn density" variant gives it.
  arguments.push_back(left_out(read_only("spawn_density", row_mask(width, height, 1))));
  arguments.push_back(output("flow", width, height));
  arguments.push_back(output("deposition", width, height));
  // The slot named "unused" carries no data and is left out, so it passes null. It still fills its
  // position so the pointer count matches what invoke_export checks.
  arguments.push_back(left_out(data_argument("unused", argument_role::read_only, nullptr)));
  arguments.push_back(output("erosion", width, height));
  return {width, height, std::move(arguments), record_of(parameters)};
}

// The usable call's record is the demo shaper record at this size, with no scaling of its own.
export_call shaper_call(std::size_t width, std::size_t height) {
  std::vector<call_argument> arguments;
  arguments.push_back(in_out("heights", row_terrain(width, height)));
  // The mask is left out of the usable call; shaper_variants gives it.
  arguments.push_back(left_out(read_only("mask", row_mask(width, height, 1))));
  return {width, height, std::move(arguments), record_of(demo_shaper_parameters(int32(width), int32(height)))};
}

// The example host's duration, in proportion to the width.
export_call thermal_call(std::size_t width, std::size_t height) {
  ThermalParameters parameters = demo_thermal_parameters(int32(width), int32(height));
  // duration is scaled by width, so larger grids run proportionally longer, as the comment above
  // says.
  parameters.duration = per_width(parameters.duration, width);
  std::vector<call_argument> arguments;
  arguments.push_back(in_out("heights", row_terrain(width, height)));
  arguments.push_back(output("sediment", width, height));
  arguments.push_back(output("erosion", width, height));
  // Both masks start left out; they differ only in row_mask's last argument, 1 for the erosion
  // mask and 2 for the sediment mask.
  arguments.push_back(left_out(read_only("erosion_mask", row_mask(width, height, 1))));
  arguments.push_back(left_out(read_only("sediment_mask", row_mask(width, height, 2))));
  return {width, height, std::move(arguments), record_of(parameters)};
}

const call_variant particle_erosion_variants[] = {
    {"spawn density", [](export_call& call) { give(call, {"spawn_density"}); }}};

const call_variant shaper_variants[] = {{"mask", [](export_call& call) { give(call, {"mask"}); }}};

const call_variant thermal_variants[] = {{"both masks", [](export_call& call) {
                                            give(call, {"erosion_mask", "sediment_mask"});
                                            // Giving the grids is paired with turning both use
                                            // flags on, so the variant passes the masks and also
                                            // sets the record to use them.
                                            call.record<ThermalParameters>().use_erosion_mask = true;
                                            call.record<ThermalParameters>().use_sediment_mask = true;
                                          }}};

const export_benchmark particle_erosion_benchmarks[] = {
    {"parallel_erosion_bench", "BM_ParticleErosion/0", "1024 x 1024"}};
const export_benchmark shaper_benchmarks[] = {{"thermal_shaper_bench", "BM_ThermalShaperRun/0", "2048 x 2048"}};
const export_benchmark thermal_benchmarks[] = {{"thermal_bench", "BM_ThermalRatio128/0", "1024 x 1024, ratio 128"},
                                               {"thermal_bench", "BM_ThermalSmallGrid/0", "512 x 512, duration 0.1"}};

const export_row rows[] = {
    {.name = "ParallelErosionSimulation",
     .kind = export_kind::computing,
     .module = "parallel_erosion",
     .source = "exports/parallel_erosion_export.cpp",
     .frame = cancellable_frame,
     .usable_call = particle_erosion_call,
     .misuse = "null heights",
     .misuse_call = [](export_call& call) { call.argument("heights").given = false; },
     .unusable_size = without_columns<ParallelErosionParameters>,
     .variants = particle_erosion_variants,
     .invoke = invoke_export<decltype(ParallelErosionSimulation)>,
     .benchmarks = particle_erosion_benchmarks,
     .fuzz_target = "parallel_erosion_fuzz"},
    {.name = "ThermalShaper_Process",
     .kind = export_kind::computing,
     .module = "thermal_shaper",
     .source = "exports/thermal_shaper_export.cpp",
     .frame = checked_frame,
     .usable_call = shaper_call,
     .misuse = "null parameters",
     .misuse_call = [](export_call& call) { call.record_given = false; },
     .unusable_size = without_columns<ThermalShaperParameters>,
     .names_missing_pointers = false,
     .variants = shaper_variants,
     .invoke = invoke_export<decltype(ThermalShaper_Process)>,
     .benchmarks = shaper_benchmarks,
     .fuzz_target = "thermal_shaper_fuzz"},
    {.name = "ThermalSimulation",
     .kind = export_kind::computing,
     .module = "thermal",
     .source = "exports/thermal_export.cpp",
     .frame = cancellable_frame,
     .usable_call = thermal_call,
     .misuse = "null callbacks record",
     .misuse_call = [](export_call& call) { call.callbacks_given = false; },
     .unusable_size = without_columns<ThermalParameters>,
     .variants = thermal_variants,
     .invoke = invoke_export<decltype(ThermalSimulation)>,
     .benchmarks = thermal_benchmarks,
     .fuzz_target = "thermal_fuzz"},
};

}  // namespace

// Three rows are returned, in the order the file's comment names them.
std::span<const export_row> erosion_rows() { return rows; }

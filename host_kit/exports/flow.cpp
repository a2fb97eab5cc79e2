// The walks downhill: FlowSimulation and ColorTransportSimulation.
#include <cstdint>

#include "export_invoker.hpp"
#include "host_kit/demo_parameters.hpp"
#include "row_helpers.hpp"

namespace {

// Same narrowing as in the erosion rows: a plain cast with no range check.
std::int32_t int32(std::size_t n) { return static_cast<std::int32_t>(n); }

export_call flow_call(std::size_t width, std::size_t height) {
  std::vector<call_argument> arguments;
  // heights is read_only here, unlike in the erosion calls, so flow_map is the only grid written.
  arguments.push_back(read_only("heights", row_terrain(width, height)));
  arguments.push_back(output("flow_map", width, height));
  // The seed mask starts left out; flow_variants gives it.
  arguments.push_back(left_out(read_only("seed_mask", row_mask(width, height, 1))));
  return {width, height, std::move(arguments), record_of(demo_flow_parameters(int32(width), int32(height)))};
}

// Colours of values in [0, 1]; walks seed where the first mask says and reach as far as its lengths (in [1, 2]).
export_call colour_transport_call(std::size_t width, std::size_t height) {
  std::vector<call_argument> arguments;
  // There are six pointers in header order: the input heights, three colours, the seed mask and
  // the length grid.
  arguments.push_back(read_only("input_heights", row_terrain(width, height)));
  // The colours are in_out; two come from masks built with 1 and 2, and the third comes from the
  // terrain.
  arguments.push_back(in_out("colour1", row_mask(width, height, 1)));
  arguments.push_back(in_out("colour2", row_mask(width, height, 2)));
  arguments.push_back(in_out("colour3", row_terrain(width, height)));
  arguments.push_back(left_out(read_only("seed_mask", row_mask(width, height, 1))));
  // The lengths start as a mask and are shifted by 1, so a cell of 0.25 becomes 1.25; mask values
  // in [0, 1] give lengths in [1, 2].
  float_grid lengths = row_mask(width, height, 2);
  for (float& length : lengths.cells) length += 1.0f;
  // The length grid is left out like the seed mask, and the single variant gives both back
  // together.
  arguments.push_back(left_out(read_only("length_grid", std::move(lengths))));
  return {width, height, std::move(arguments), record_of(demo_color_transport_parameters(int32(width), int32(height)))};
}

const call_variant flow_variants[] = {{"seed mask", [](export_call& call) { give(call, {"seed_mask"}); }}};
// Giving the seed mask and the lengths together is the one colour transport variant
// compare_libraries runs beside the usable call.
const call_variant colour_transport_variants[] = {{"seed mask, lengths", [](export_call& call) {
                                                     give(call, {"seed_mask", "length_grid"});
                                                   }}};

const export_benchmark flow_benchmarks[] = {{"flow_bench", "BM_FlowSimulation/0", "1024 x 1024"}};
const export_benchmark colour_transport_benchmarks[] = {
    {"color_transport_bench", "BM_ColorTransportSimulation/0", "1024 x 1024"}};

const export_row rows[] = {
    {.name = "FlowSimulation",
     .kind = export_kind::computing,
     .module = "flow",
     .source = "exports/flow_export.cpp",
     .frame = cancellable_frame,
     .usable_call = flow_call,
     .misuse = "null flow map",
     .misuse_call = [](export_call& call) { call.argument("flow_map").given = false; },
     .unusable_size = without_columns<FlowParameters>,
     .variants = flow_variants,
     .invoke = invoke_export<decltype(FlowSimulation)>,
     .benchmarks = flow_benchmarks,
     .fuzz_target = "flow_fuzz"},
    {.name = "ColorTransportSimulation",
     .kind = export_kind::computing,
     .module = "color_transport",
     .source = "exports/color_transport_export.cpp",
     .frame = cancellable_frame,
     .usable_call = colour_transport_call,
     .misuse = "null third colour",
     .misuse_call = [](export_call& call) { call.argument("colour3").given = false; },
     .unusable_size = without_columns<ColorTransportParameters>,
     .variants = colour_transport_variants,
     .invoke = invoke_export<decltype(ColorTransportSimulation)>,
     .benchmarks = colour_transport_benchmarks,
     .fuzz_target = "color_transport_fuzz"},
};

}  // namespace

// Returns both walk rows, flow first, as a span over the namespace-scope array.
std::span<const export_row> flow_rows() { return rows; }

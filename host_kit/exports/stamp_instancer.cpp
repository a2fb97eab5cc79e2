// StampInstancer_Populate: never cancelled.
#include <cstdint>
#include <memory>
#include <vector>

#include "export_invoker.hpp"
#include "host_kit/demo_parameters.hpp"
#include "host_kit/stamp_scene.hpp"
#include "row_helpers.hpp"

namespace {

// The example host's atlas and instances.
export_call stamp_call(std::size_t width, std::size_t height) {
  // The instances live in a shared vector whose length comes from the call's size, scattered with
  // the demo's stamp count and seed.
  const auto instances = std::make_shared<std::vector<StampInstance>>(
      scattered_instances(demo_instance_count(width, height), width, height, demo_stamp_count, demo_stamp_seed));
  // The record takes the vector's actual size, the count that the misuse later indexes by.
  const StampInstancerParameters parameters = demo_stamp_parameters(width, height, instances->size());
  std::vector<call_argument> arguments;
  arguments.push_back(in_out("heights", row_terrain(width, height)));
  arguments.push_back(in_out("ids", float_grid(width, height)));
  arguments.push_back(read_only("atlas", stamp_atlas(demo_stamp_size, demo_stamp_count, demo_stamp_peak)));
  // Each instance's z receives the terrain height under it.
  arguments.push_back(
      data_argument("instances", argument_role::in_out, std::shared_ptr<void>(instances, instances->data())));
  return {width, height, std::move(arguments), record_of(parameters)};
}

// The last instance takes the stamp past the atlas's last.
void stamp_outside_the_atlas(export_call& call) {
  // The data pointer aliases the vector's first element, so it can be indexed as an array.
  const auto instances = static_cast<StampInstance*>(call.argument("instances").data.get());
  // Valid stamps run from 0 to demo_stamp_count - 1; with 8 stamps, the last instance gets 8, one
  // past the end.
  instances[call.record<StampInstancerParameters>().instance_count - 1].stamp =
      static_cast<std::int32_t>(demo_stamp_count);
}

const export_benchmark benchmarks[] = {
    {"stamp_instancer_bench", "BM_StampInstancerPopulateExport/0", "4096 x 4096, 10^5 stamps of 32 x 32"}};

// No variants and no square_only: the call sizes every grid from both width and height.
const export_row rows[] = {
    {.name = "StampInstancer_Populate",
     .kind = export_kind::computing,
     .module = "stamp_instancer",
     .source = "exports/stamp_instancer_export.cpp",
     .frame = checked_frame,
     .usable_call = stamp_call,
     .misuse = "a stamp outside the atlas",
     .misuse_call = stamp_outside_the_atlas,
     .unusable_size = without_columns<StampInstancerParameters>,
     .invoke = invoke_export<decltype(StampInstancer_Populate)>,
     .benchmarks = benchmarks,
     .fuzz_target = "stamp_instancer_fuzz"},
};

}  // namespace

// A view over the static row, valid for the whole run.
std::span<const export_row> stamp_instancer_rows() { return rows; }

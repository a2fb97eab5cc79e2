// Cellular3D_Render: never cancelled; writes back the frequency it used into the record.
#include <cstdint>

#include "export_invoker.hpp"
#include "host_kit/demo_parameters.hpp"
#include "row_helpers.hpp"

namespace {

// Feature points from xorshift, no gaps and no mask.
export_call cellular_call(std::size_t width, std::size_t height) {
  // The arguments follow the header's pointer order (heights, mask, ids), because invoke_export
  // matches them by position and throws on a wrong count.
  std::vector<call_argument> arguments;
  arguments.push_back(in_out("heights", row_terrain(width, height)));
  // The mask grid is built but left out, which matches the usable call's "no mask"; the variant
  // gives it back.
  arguments.push_back(left_out(read_only("mask", row_mask(width, height, 1))));
  arguments.push_back(output("ids", width, height));
  return {width, height, std::move(arguments),
          record_of(
              demo_cellular_parameters(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), 1, 0.0f))};
}

const call_variant variants[] = {{"linear congruential, mask", [](export_call& call) {
                                    give(call, {"mask"});
                                    // The variant changes the generator field to 0 and gives the
                                    // mask, which is the setting its name calls linear
                                    // congruential with a mask.
                                    call.record<Cellular3DParameters>().generator = 0;
                                    call.record<Cellular3DParameters>().mask_strength = 0.4f;
                                  }}};

const export_benchmark benchmarks[] = {
    {"cellular3d_bench", "BM_Cellular3DRender/0", "2048 x 2048, 64 cells, 32 levels"}};

const export_row rows[] = {
    {.name = "Cellular3D_Render",
     .kind = export_kind::computing,
     .module = "cellular3d",
     .source = "exports/cellular3d_export.cpp",
     .frame = checked_frame,
     .usable_call = cellular_call,
     .misuse = "null id grid",
     .misuse_call = [](export_call& call) { call.argument("ids").given = false; },
     .unusable_size = without_columns<Cellular3DParameters>,
     .names_missing_pointers = false,
     .variants = variants,
     .invoke = invoke_export<decltype(Cellular3D_Render)>,
     .benchmarks = benchmarks,
     .fuzz_target = "cellular3d_fuzz"},
};

}  // namespace

// The span views a namespace-scope array, so it stays valid after the function returns.
std::span<const export_row> cellular3d_rows() { return rows; }

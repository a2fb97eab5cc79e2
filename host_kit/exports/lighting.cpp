// The lighting exports: Shade, and SunLightIntegral, which sends no memory notices; neither is cancelled.
#include <cstdint>

#include "export_invoker.hpp"
#include "host_kit/demo_parameters.hpp"
#include "row_helpers.hpp"

namespace {

// Narrows a grid side to the 32-bit sizes the demo parameter records take.
std::int32_t int32(std::size_t n) { return static_cast<std::int32_t>(n); }

// Every light and the shadows on, so each of the first three grids is needed; no albedo grids: the record's.
export_call shade_call(std::size_t width, std::size_t) {
  std::vector<call_argument> arguments;
  // The heights are width by width, like every grid here, because the second size parameter is
  // ignored; this matches the row being square_only.
  arguments.push_back(read_only("heights", row_terrain(width, width)));
  // The three lit grids are given but marked optional, so the misuse and the sky-alone variant can
  // each drop one or more of them.
  for (const char* name : {"diffuse", "shadow", "occlusion"}) arguments.push_back(optional(output(name, width, width)));
  for (const char* name : {"composed_0", "composed_1", "composed_2"}) arguments.push_back(output(name, width, width));
  // All three albedo grids hold the same mask (which 1) and start left out; the albedo variant
  // gives them back.
  for (const char* name : {"albedo_0", "albedo_1", "albedo_2"})
    arguments.push_back(left_out(read_only(name, row_mask(width, width, 1))));
  // The record is built from the same width, so record and grids agree on size until a variant or
  // unusable_size edits the record.
  return {width, width, std::move(arguments), record_of(demo_shade_parameters(int32(width)))};
}

// Days 152 to 243.
export_call sun_call(std::size_t width, std::size_t) {
  std::vector<call_argument> arguments;
  arguments.push_back(read_only("heights", row_terrain(width, width)));
  arguments.push_back(output("exposure", width, width));
  // Only heights and one exposure output, neither optional, so no variant here needs give.
  return {width, width, std::move(arguments), record_of(demo_sun_parameters(int32(width), 152, 243))};
}

const call_variant shade_variants[] = {
    // The sky alone, its occlusion traced on a grid a quarter as wide and carried back up the pyramid.
    {"sky alone, hybrid occlusion",
     [](export_call& call) {
       // The chained assignment drops both the diffuse and the shadow grids, to match the direct
       // light switched off below; occlusion stays given.
       call.argument("diffuse").given = call.argument("shadow").given = false;
       call.record<ShadeParameters>().direct_light = 0;
       call.record<ShadeParameters>().ao_mode = 1;
     }},
    {"albedo grids",
     [](export_call& call) {
       // Turns the left-out albedo masks into given arguments, with the contents shade_call built
       // for them.
       give(call, {"albedo_0", "albedo_1", "albedo_2"});
     }},
};

// Over the end of the year.
const call_variant sun_variants[] = {{"days 335 to 59", [](export_call& call) {
                                        // The record expresses this range across the year's end as
                                        // a first day larger than the last day.
                                        call.record<ShadeParameters>().first_day = 335;
                                        call.record<ShadeParameters>().last_day = 59;
                                      }}};

const export_benchmark shade_benchmarks[] = {
    {"lighting_bench", "BM_HybridShade/0", "2048 x 2048, hybrid occlusion"},
    {"lighting_bench", "BM_DirectShade/0/2048", "2048 x 2048, direct light alone"}};
const export_benchmark sun_benchmarks[] = {{"sun_light_bench", "BM_SunLightIntegral/0", "2048 x 2048, days 1 to 365"}};

// Shade takes the shared checked frame; SunLightIntegral spells its frame out only to turn memory
// notices off, keeping the memory check and the callbacks.
const export_row rows[] = {
    {.name = "Shade",
     .kind = export_kind::computing,
     .module = "lighting",
     .source = "exports/lighting_export.cpp",
     .frame = checked_frame,
     .square_only = true,
     .usable_call = shade_call,
     .misuse = "null shadow grid with shadows on",
     .misuse_call = [](export_call& call) { call.argument("shadow").given = false; },
     .unusable_size = without_columns<ShadeParameters>,
     .variants = shade_variants,
     .invoke = invoke_export<decltype(Shade)>,
     .benchmarks = shade_benchmarks,
     .fuzz_target = "shade_fuzz"},
    {.name = "SunLightIntegral",
     .kind = export_kind::computing,
     .module = "lighting",
     .source = "exports/sun_light_export.cpp",
     .frame = {.memory_check = true, .memory_notices = false, .reports_cancellation = false, .takes_callbacks = true},
     .square_only = true,
     .usable_call = sun_call,
     .misuse = "a day range of 367 days",
     .misuse_call =
         [](export_call& call) {
           // Counting both ends, 1 to 367 spans 367 days, one more than a leap year holds.
           call.record<ShadeParameters>().first_day = 1;
           call.record<ShadeParameters>().last_day = 367;
         },
     .unusable_size = without_columns<ShadeParameters>,
     .variants = sun_variants,
     .invoke = invoke_export<decltype(SunLightIntegral)>,
     .benchmarks = sun_benchmarks,
     .fuzz_target = "sun_light_fuzz"},
};

}  // namespace

// The span views this file's static array, so it stays valid for the whole run.
std::span<const export_row> lighting_rows() { return rows; }

// MedianFilter: no callbacks record, no memory check and no notices; the filter is never cancelled.
#include <cstdint>

#include "export_invoker.hpp"
#include "host_kit/demo_parameters.hpp"
#include "host_kit/fractal_terrain.hpp"
#include "row_helpers.hpp"

namespace {

// One in_out grid: the terrain with speckles from seed 1, which gives a median filter outliers to
// remove.
export_call median_call(std::size_t width, std::size_t) {
  std::vector<call_argument> arguments;
  arguments.push_back(in_out("grid", with_speckles(row_terrain(width, width), 1)));
  // The record is sized by the width, cast to the unsigned type its maker takes.
  return {width, width, std::move(arguments), record_of(demo_median_parameters(static_cast<std::uint32_t>(width)))};
}

// Pins iterations to 1, so the two variants differ from each other only in radius.
void with_radius(export_call& call, std::int32_t radius) {
  call.record<MedianFilterParameters>().radius = radius;
  call.record<MedianFilterParameters>().iterations = 1;
}

const call_variant variants[] = {
    {"radius 1", [](export_call& call) { with_radius(call, 1); }},
    {"radius 8", [](export_call& call) { with_radius(call, 8); }},
};

const export_benchmark benchmarks[] = {{"filters_bench", "BM_MedianFilter/0/3", "1024 x 1024, radius 8"}};

// The rows that use without_columns zero the record's width; this row's unusable size zeroes its
// size field instead.
const export_row rows[] = {
    {.name = "MedianFilter",
     .kind = export_kind::computing,
     .module = "median_filter",
     .source = "exports/median_filter_export.cpp",
     .frame = {.memory_check = false, .memory_notices = false, .reports_cancellation = false, .takes_callbacks = false},
     .square_only = true,
     .usable_call = median_call,
     .misuse = "null grid",
     .misuse_call = [](export_call& call) { call.argument("grid").given = false; },
     .unusable_size = [](export_call& call) { call.record<MedianFilterParameters>().size = 0; },
     .variants = variants,
     .invoke = invoke_export<decltype(MedianFilter)>,
     .benchmarks = benchmarks,
     .fuzz_target = "median_filter_fuzz"},
};

}  // namespace

// A view over the static row, valid for the program's lifetime.
std::span<const export_row> median_filter_rows() { return rows; }

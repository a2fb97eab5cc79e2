// The one table of the library's exports: a row for every function the C header declares, with what the hosts
// around the library (the ABI and contract tests, compare_libraries, scripts/bench.sh, the fuzz targets) need to
// know of it: where it lives, how to build a usable call of it at a given size, a call it must refuse, how to call
// it, the parts of the export frame it runs in, its benchmark and its fuzz target.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "export_call.hpp"
#include "pelorin_terrain.h"
#include "shared_library.hpp"

enum class export_kind {
  device,     // lists devices, opens or closes a queue, describes a device: no RunStatus, no frame
  computing,  // runs an algorithm on a queue and returns a RunStatus
};

// The parts of the export frame a computing export runs in.
struct frame_rules {
  bool memory_check;          // returns RUN_OUT_OF_DEVICE_MEMORY at once when the device cannot hold the estimate
  bool memory_notices;        // sends memory_budget_begin before the run and memory_budget_end after it
  bool reports_cancellation;  // a run stopped by the cancel query returns RUN_CANCELLED (1); else RUN_FINISHED
  bool takes_callbacks;       // takes a callbacks record (MedianFilter takes none)
};

// A benchmark of the export's whole run, in bench/; its first argument is the thread count (0: all cores).
struct export_benchmark {
  const char* program;  // the benchmark executable, e.g. "thermal_bench"
  const char* name;     // the benchmark with its arguments on all cores, e.g. "BM_ThermalRatio128/0"
  const char* size;     // what it runs on, as scripts/bench.sh prints it
};

// A named change of the usable call: another way a host calls the export (an optional input given, another
// setting of the record), run by compare_libraries beside the usable call.
struct call_variant {
  const char* name;
  void (*apply)(export_call& call);
};

// Calls the export whose address is function (found by its name in a loaded library, or linked in) with the
// pointers, cast to the export's own parameter types.
using export_invoker = RunStatus (*)(void* function, const call_pointers& call);

struct export_row {
  const char* name;  // the function's name in the header
  export_kind kind;
  const char* module;  // the folder of the code it runs, e.g. "thermal" ("frame" for the device functions)
  const char* source;  // the file that defines it, e.g. "exports/thermal_export.cpp"

  // Computing exports only (left empty for the device functions):
  frame_rules frame{};
  bool square_only = false;  // the usable call is square: width x width cells, whatever the height asked
  // A call the export runs to the end with RUN_FINISHED and no error text, on a terrain of width x height cells
  // with the records of host_kit/demo_parameters.hpp (particle and iteration counts scaled to the size).
  export_call (*usable_call)(std::size_t width, std::size_t height) = nullptr;
  const char* misuse = nullptr;                        // how the misused call differs from the usable one
  void (*misuse_call)(export_call& call) = nullptr;    // turns the usable call into one refused with RUN_FAILED
  void (*unusable_size)(export_call& call) = nullptr;  // gives the record a size the export refuses (no columns)
  bool names_missing_pointers = true;  // a null pointer is refused with an "Error: ..." text, not the status alone
  std::span<const call_variant> variants{};  // other calls whose output bits compare_libraries checks
  export_invoker invoke = nullptr;
  std::span<const export_benchmark> benchmarks{};  // the whole-run benchmarks, as scripts/bench.sh runs them

  // Every export:
  const char* fuzz_target = nullptr;  // its libFuzzer target in tests/fuzz, e.g. "thermal_fuzz"
};

// Every export, family by family (the device functions first).
std::span<const export_row> export_table();

// The row of the export of that name; throws std::out_of_range when there is none.
const export_row& export_row_named(std::string_view name);

// Runs the row's computing export, found by its name in the loaded library, with the call's pointers.
RunStatus run_export_call(const export_row& row, const library& exports, const export_call& call, PelorinQueue* queue,
                          const Callbacks* callbacks);

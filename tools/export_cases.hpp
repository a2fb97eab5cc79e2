// The runs the comparison makes: each computing export on the example host's terrain and records, with its
// optional inputs absent and present.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "host_kit/float_grid.hpp"
#include "host_kit/shared_library.hpp"
#include "pelorin_terrain.h"

// What every case of one shape starts from; all grids have that shape.
struct case_inputs {
  float_grid terrain;      // the example host's terrain
  float_grid speckled;     // the terrain the example host median-filters
  float_grid first_mask;   // values in [0, 1]: a mask or a spawn density
  float_grid second_mask;  // another, where an export takes two
};

// The inputs of a width x height case.
case_inputs make_case_inputs(std::size_t width, std::size_t height);

// One output grid of a run, named as the export names it.
struct named_grid {
  const char* name;
  float_grid grid;
};

struct run_result {
  RunStatus status;
  std::vector<named_grid> outputs;
};

// A loaded library and the queue its exports run on.
struct library_queue {
  const library& exports;
  PelorinQueue* queue;
};

// One export called one way.
struct export_case {
  const char* export_name;
  const char* variant;  // which optional inputs are given, or how the record differs
  bool square_only;
  run_result (*run)(const library_queue& target, const case_inputs& inputs);
};

// Every case, in the order they are run; an export adds its rows to this table.
std::span<const export_case> export_cases();

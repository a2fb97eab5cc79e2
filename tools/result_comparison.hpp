// Bit-for-bit comparison of two runs of one case.
#pragma once

#include <string>
#include <vector>

#include "host_kit/float_grid.hpp"
#include "pelorin_terrain.h"

// One output grid of a run, named as the export names it.
struct named_grid {
  const char* name;
  float_grid grid;
};

struct run_result {
  RunStatus status;
  std::vector<named_grid> outputs;
};

// The verdict on two runs of one case: "same", "same (status 3)" when both runs returned 3, or what differs, e.g.
// "differs: status 0 vs 3" or "differs: flow: 12 of 561 cells, first (3, 5): 0.25 vs 0.250000015".
struct comparison {
  bool same;
  std::string text;
};

comparison compare_runs(const run_result& reference, const run_result& candidate);

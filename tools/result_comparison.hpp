// Bit-for-bit comparison of two runs of one case.
#pragma once

#include <string>

#include "export_cases.hpp"

// The verdict on two runs of one case: "same", "same (status 3)" when both runs returned 3, or what differs, e.g.
// "differs: status 0 vs 3" or "differs: flow: 12 of 561 cells, first (3, 5): 0.25 vs 0.250000015".
struct comparison {
  bool same;
  std::string text;
};

comparison compare_runs(const run_result& reference, const run_result& candidate);

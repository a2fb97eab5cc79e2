/*
 * Compares two runs of one case by checking their statuses first, then each output grid cell by
 * cell on raw bits, and joins every mismatch into one "differs:" text separated by "; ". The
 * candidate's outputs are indexed by the reference's, so they must be in the same order, and each
 * grid must hold as many cells.
 */
#include "result_comparison.hpp"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace {

// The cells of two grids of one shape whose bits differ.
struct grid_difference {
  std::size_t count = 0;
  std::size_t first = 0;  // index of the first differing cell, when count > 0
};

std::uint32_t bits_of(float value) { return std::bit_cast<std::uint32_t>(value); }

grid_difference bitwise_difference(const float_grid& reference, const float_grid& candidate) {
  grid_difference difference;
  for (std::size_t i = 0; i < reference.cells.size(); ++i)
    if (bits_of(reference.cells[i]) != bits_of(candidate.cells[i]) && difference.count++ == 0) difference.first = i;
  return difference;
}

// Nine significant digits tell any two floats apart.
std::string exact_text(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
  return text;
}

std::string describe(const char* name, const float_grid& reference, const float_grid& candidate,
                     const grid_difference& difference) {
  const std::size_t i = difference.first;
  // The flat index splits into x = i % width, y = i / width; with width 33, index 168 gives (3,
  // 5).
  return std::string(name) + ": " + std::to_string(difference.count) + " of " + std::to_string(reference.cells.size()) +
         " cells, first (" + std::to_string(i % reference.width) + ", " + std::to_string(i / reference.width) +
         "): " + exact_text(reference.cells[i]) + " vs " + exact_text(candidate.cells[i]);
}

void append(std::string& text, const std::string& part) { text += (text.empty() ? "" : "; ") + part; }

}  // namespace

comparison compare_runs(const run_result& reference, const run_result& candidate) {
  std::string differences;
  if (reference.status != candidate.status)
    append(differences, "status " + std::to_string(reference.status) + " vs " + std::to_string(candidate.status));
  for (std::size_t g = 0; g < reference.outputs.size(); ++g) {
    const float_grid& before = reference.outputs[g].grid;
    const float_grid& after = candidate.outputs[g].grid;
    if (const grid_difference difference = bitwise_difference(before, after); difference.count > 0)
      append(differences, describe(reference.outputs[g].name, before, after, difference));
  }
  if (!differences.empty()) return {false, "differs: " + differences};
  return {true, reference.status == RUN_FINISHED ? "same" : "same (status " + std::to_string(reference.status) + ")"};
}

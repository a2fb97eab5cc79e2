// Shows whether two builds of the library give the same output bits: loads both as a host does, runs every
// computing export of the host kit's table (its usable call and each variant) on the same inputs in each, and
// prints one line per case. Exits with 1 when any case differs.
#include <cstddef>
#include <cstdio>
#include <exception>
#include <string>

#include "host_kit/device_session.hpp"
#include "host_kit/export_table.hpp"
#include "host_kit/host_callbacks.hpp"
#include "host_kit/shared_library.hpp"
#include "result_comparison.hpp"

namespace {

struct grid_shape {
  std::size_t width, height;
};

// The example host's default size, then shapes that end rows, vectors and tiles part-way: one cell, one row, one
// column, odd sides and sides just past a power of two; the odd squares are for the square-only exports.
constexpr grid_shape shapes[] = {{512, 512}, {1, 1},     {1, 37},  {37, 1},   {33, 17},
                                 {300, 170}, {513, 257}, {37, 37}, {257, 257}};

// A library loaded with a queue opened on the host CPU.
class opened_library {
 public:
  explicit opened_library(const char* path) : exports_(path), queue_(exports_, "cpu", silent_callbacks()) {}
  const library& exports() const { return exports_; }
  PelorinQueue* queue() const { return queue_.handle(); }
  const std::string& path() const { return exports_.path(); }

 private:
  library exports_;
  device_queue queue_;
};

// One way to call an export: its usable call, or that call changed by a variant.
struct export_case {
  const export_row& row;
  const call_variant* variant;  // null: the usable call as it is
  const char* name() const { return variant ? variant->name : "usable call"; }
};

// The status of one run of the case and the grids it wrote.
run_result run_case(const export_case& c, const opened_library& target, const grid_shape shape) {
  export_call call = c.row.usable_call(shape.width, shape.height);
  if (c.variant) c.variant->apply(call);
  run_result result{run_export_call(c.row, target.exports(), call, target.queue(), &silent_callbacks()), {}};
  for (call_argument& a : call.arguments())
    if (a.role != argument_role::read_only && a.given && !a.grid.cells.empty())
      result.outputs.push_back({a.name, std::move(a.grid)});
  return result;
}

// The verdict on one case; an export missing from either library is a difference.
comparison compare_case(const export_case& c, const opened_library& reference, const opened_library& candidate,
                        const grid_shape shape) {
  try {
    return compare_runs(run_case(c, reference, shape), run_case(c, candidate, shape));
  } catch (const std::exception& error) {
    return {false, std::string("differs: ") + error.what()};
  }
}

// Runs every case on both libraries, printing one line each; returns how many differ.
int compare_every_case(const opened_library& reference, const opened_library& candidate) {
  int cases = 0, differing = 0;
  for (const grid_shape shape : shapes) {
    const std::string shape_text = std::to_string(shape.width) + " x " + std::to_string(shape.height);
    for (const export_row& row : export_table()) {
      if (row.kind != export_kind::computing) continue;
      if (row.square_only && shape.width != shape.height) continue;
      std::vector<export_case> row_cases{{row, nullptr}};
      for (const call_variant& variant : row.variants) row_cases.push_back({row, &variant});
      for (const export_case& c : row_cases) {
        const comparison verdict = compare_case(c, reference, candidate, shape);
        ++cases;
        differing += verdict.same ? 0 : 1;
        std::printf("%-50s %-10s %-27s %s\n", row.name, shape_text.c_str(), c.name(), verdict.text.c_str());
        std::fflush(stdout);
      }
    }
  }
  std::printf("%d cases, %d differ\n", cases, differing);
  return differing;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: compare_libraries <reference-library> <candidate-library>\n");
    return 2;
  }
  try {
    const opened_library reference(argv[1]), candidate(argv[2]);
    std::printf("reference: %s\ncandidate: %s\n", reference.path().c_str(), candidate.path().c_str());
    return compare_every_case(reference, candidate) == 0 ? 0 : 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "compare_libraries: %s\n", error.what());
    return 2;
  }
}

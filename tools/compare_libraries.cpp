// Shows whether two builds of the library give the same output bits: loads both as a host does, runs every
// computing export on the same inputs in each and prints one line per case. Exits with 1 when any case differs.
#include <cstddef>
#include <cstdio>
#include <exception>
#include <string>

#include "export_cases.hpp"
#include "host_kit/device_session.hpp"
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
  library_queue target() const { return {exports_, queue_.handle()}; }
  const std::string& path() const { return exports_.path(); }

 private:
  library exports_;
  device_queue queue_;
};

// The verdict on one case; an export missing from either library is a difference.
comparison compare_case(const export_case& c, const library_queue& reference, const library_queue& candidate,
                        const case_inputs& inputs) {
  try {
    return compare_runs(c.run(reference, inputs), c.run(candidate, inputs));
  } catch (const std::exception& error) {
    return {false, std::string("differs: ") + error.what()};
  }
}

// Runs every case on both libraries, printing one line each; returns how many differ.
int compare_every_case(const opened_library& reference, const opened_library& candidate) {
  int cases = 0, differing = 0;
  for (const grid_shape shape : shapes) {
    const case_inputs inputs = make_case_inputs(shape.width, shape.height);
    const std::string shape_text = std::to_string(shape.width) + " x " + std::to_string(shape.height);
    for (const export_case& c : export_cases()) {
      if (c.square_only && shape.width != shape.height) continue;
      const comparison verdict = compare_case(c, reference.target(), candidate.target(), inputs);
      ++cases;
      differing += verdict.same ? 0 : 1;
      std::printf("%-26s %-10s %-19s %s\n", c.export_name, shape_text.c_str(), c.variant, verdict.text.c_str());
      std::fflush(stdout);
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

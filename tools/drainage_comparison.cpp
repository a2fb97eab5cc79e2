// The flow map against an independent drainage model's accumulation on the example host's terrain, for
// scripts/compare-drainage.sh:
//   drainage_comparison terrain <size> <seed> <file>                    writes the terrain as raw native floats
//   drainage_comparison compare <size> <seed> <path-raise> <file>...    runs FlowSimulation on that terrain and
//                                                                       compares its map with the accumulation in
//                                                                       each file (raw native floats, same layout)
// Only the patterns are compared: the flow map saturates while an accumulation counts upslope cells.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <numeric>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host_kit/demo_parameters.hpp"
#include "host_kit/device_session.hpp"
#include "host_kit/fractal_terrain.hpp"
#include "host_kit/host_callbacks.hpp"
#include "host_kit/shared_library.hpp"
#include "tools/command_line.hpp"
#include "tools/parse_number.hpp"
#include "tools/rank_correlation.hpp"
#include "tools/raw_file.hpp"

namespace {

// Cells this close to an edge are left out: the flow map's last row and column stay 0, and the accumulation
// near an edge misses what drains in from beyond it.
constexpr std::size_t border = 4;
constexpr double top_share = 0.05;

float_grid flow_map(const float_grid& terrain, float path_raise) {
  const library terrain_library(PELORIN_LIBRARY_PATH);
  const device_queue queue(terrain_library, "cpu", console_callbacks());
  const auto simulation = terrain_library.symbol<decltype(FlowSimulation)>("FlowSimulation");
  FlowParameters p =
      demo_flow_parameters(static_cast<std::int32_t>(terrain.width), static_cast<std::int32_t>(terrain.height));
  p.path_raise = path_raise;
  float_grid map(terrain.width, terrain.height);
  const RunStatus status =
      simulation(queue.handle(), terrain.cells.data(), map.cells.data(), nullptr, &p, &console_callbacks());
  if (status != RUN_FINISHED) throw std::runtime_error("FlowSimulation returned " + std::to_string(status));
  return map;
}

// The grid's cells away from its border, row by row.
std::vector<double> interior(const float_grid& grid) {
  std::vector<double> cells;
  for (std::size_t y = border; y + border < grid.height; ++y)
    for (std::size_t x = border; x + border < grid.width; ++x) cells.push_back(grid.at(x, y));
  return cells;
}

// The cells at or above the value that the top share of cells reaches; ties at that value all count, so the set
// may hold more than the share.
std::vector<bool> top_cells(const std::vector<double>& values) {
  std::vector<double> sorted = values;
  const auto count = static_cast<std::size_t>(std::ceil(top_share * static_cast<double>(values.size())));
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(count - 1), sorted.end(),
                   std::greater<>());
  const double threshold = sorted[count - 1];
  std::vector<bool> top(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) top[i] = values[i] >= threshold;
  return top;
}

void compare(const std::vector<double>& a, const std::vector<double>& b) {
  const std::vector<bool> top_a = top_cells(a), top_b = top_cells(b);
  std::size_t in_a = 0, in_b = 0, in_both = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    in_a += top_a[i];
    in_b += top_b[i];
    in_both += top_a[i] && top_b[i];
  }
  std::printf("  Spearman rank correlation:   %.4f\n", pearson(ranks(a), ranks(b)));
  std::printf("  top 5 %% overlap |A n B|/|A|: %.4f  (|A| = %zu flow map cells, |B| = %zu accumulation cells)\n",
              static_cast<double>(in_both) / static_cast<double>(in_a), in_a, in_b);
}

std::size_t parse_size(std::string_view text) {
  const auto size = parse_number<std::size_t>(text);
  if (size <= 2 * border || size > 8192) throw std::invalid_argument("size out of range: " + std::string(text));
  return size;
}

void run(const std::vector<std::string_view>& arguments) {
  if (arguments.size() == 4 && arguments[0] == "terrain") {
    const auto size = parse_size(arguments[1]);
    write_raw_file(std::string(arguments[3]), fractal_terrain(size, parse_number<std::uint32_t>(arguments[2])).cells);
  } else if (arguments.size() >= 5 && arguments[0] == "compare") {
    const auto size = parse_size(arguments[1]);
    const float_grid terrain = fractal_terrain(size, parse_number<std::uint32_t>(arguments[2]));
    const std::vector<double> flow = interior(flow_map(terrain, parse_number<float>(arguments[3])));
    std::printf("%zu cells compared (a border of %zu left out)\n", flow.size(), border);
    for (std::size_t i = 4; i < arguments.size(); ++i) {
      const std::string path(arguments[i]);
      std::printf("flow map against %s:\n", path.c_str());
      compare(flow, interior(read_square_grid(path, size)));
    }
  } else {
    throw std::invalid_argument(
        "usage: drainage_comparison terrain <size> <seed> <file>\n"
        "       drainage_comparison compare <size> <seed> <path-raise> <accumulation-file>...");
  }
}

}  // namespace

int main(int argc, char** argv) {
  return run_command_line("drainage_comparison", argc, argv, [](const std::vector<std::string_view>& arguments) {
    run(arguments);
    return true;
  });
}

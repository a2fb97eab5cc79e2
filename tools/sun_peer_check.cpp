// The sun exposure of SunLightIntegral against r.sun's summed beam irradiance, for bench/sun_peer_check.sh:
//   sun_peer_check dem <size> <height-scale> <file>
//       writes the lighting benchmark's fractal terrain, size x size, in world heights (stored height x
//       height-scale) as raw little-endian float32, row 0 north
//   sun_peer_check exposure <dem-file> <size> <extent> <first-day> <last-day> <file>
//       writes the exposure of the DEM (world heights, cells extent / size wide) at 45 degrees north over the days,
//       azimuth offset 0, as raw float32
//   sun_peer_check compare <exposure-file> <beam-file> <size> <margin> <picture>
//       prints the rank correlation of the two grids over the cells at least margin from the edges where both are
//       finite, and writes the two side by side as a greyscale PNG, each over its own range
#include <algorithm>
#include <bit>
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

#include "host_kit/device_session.hpp"
#include "host_kit/fractal_terrain.hpp"
#include "host_kit/host_callbacks.hpp"
#include "host_kit/png_image.hpp"
#include "host_kit/shared_library.hpp"
#include "tools/command_line.hpp"
#include "tools/parse_number.hpp"
#include "tools/rank_correlation.hpp"
#include "tools/raw_file.hpp"

namespace {

static_assert(std::endian::native == std::endian::little, "the grid files are written in native byte order");

float_grid exposure(const float_grid& heights, float extent, std::int32_t first_day, std::int32_t last_day) {
  const library terrain_library(PELORIN_LIBRARY_PATH);
  const device_queue queue(terrain_library, "cpu", console_callbacks());
  const auto integrate = terrain_library.symbol<decltype(SunLightIntegral)>("SunLightIntegral");
  ShadeParameters p{};
  p.width = p.height = static_cast<std::int32_t>(heights.width);
  p.extent = extent;
  p.height_scale = 1.0f;
  p.first_day = first_day;
  p.last_day = last_day;
  p.latitude = 45.0f;
  float_grid result(heights.width, heights.height);
  const RunStatus status =
      integrate(queue.handle(), heights.cells.data(), result.cells.data(), &p, &console_callbacks());
  if (status != RUN_FINISHED) throw std::runtime_error("SunLightIntegral returned " + std::to_string(status));
  return result;
}

// The grid rescaled to [0, 1] over its own finite range; cells that are not finite stay as they are.
float_grid normalised(const float_grid& grid) {
  float low = INFINITY, high = -INFINITY;
  for (const float v : grid.cells)
    if (std::isfinite(v)) low = std::min(low, v), high = std::max(high, v);
  float_grid result = grid;
  for (float& v : result.cells)
    if (std::isfinite(v) && high > low) v = (v - low) / (high - low);
  return result;
}

void compare(const std::vector<std::string_view>& arguments) {
  const auto size = parse_number<std::size_t>(arguments[2]);
  const auto margin = parse_number<std::size_t>(arguments[3]);
  if (2 * margin >= size) throw std::invalid_argument("the margin leaves no interior");
  const float_grid ours = read_square_grid(std::string(arguments[0]), size);
  const float_grid peer = read_square_grid(std::string(arguments[1]), size);
  std::vector<double> a, b;
  for (std::size_t y = margin; y < size - margin; ++y)
    for (std::size_t x = margin; x < size - margin; ++x)
      if (std::isfinite(ours.at(x, y)) && std::isfinite(peer.at(x, y)))
        a.push_back(ours.at(x, y)), b.push_back(peer.at(x, y));
  if (a.size() < 2) throw std::runtime_error("fewer than two interior cells to compare");
  std::printf("  rank correlation %.4f over %zu interior cells (Pearson %.4f)\n", pearson(ranks(a), ranks(b)), a.size(),
              pearson(a, b));
  const float_grid left = normalised(ours), right = normalised(peer);
  constexpr std::size_t gap = 8;
  float_grid both(2 * size + gap, size);
  std::fill(both.cells.begin(), both.cells.end(), 1.0f);
  for (std::size_t y = 0; y < size; ++y)
    for (std::size_t x = 0; x < size; ++x) {
      both.at(x, y) = left.at(x, y);
      both.at(size + gap + x, y) = right.at(x, y);
    }
  write_greyscale_png(std::string(arguments[4]), both, {0.0, 1.0});
}

bool run(const std::vector<std::string_view>& arguments) {
  if (arguments.size() == 4 && arguments[0] == "dem") {
    float_grid grid = fractal_terrain(parse_number<std::size_t>(arguments[1]), 5);
    const auto height_scale = parse_number<float>(arguments[2]);
    for (float& h : grid.cells) h *= height_scale;
    write_raw_file(std::string(arguments[3]), grid.cells);
    return true;
  }
  if (arguments.size() == 7 && arguments[0] == "exposure") {
    const auto size = parse_number<std::size_t>(arguments[2]);
    const float_grid result =
        exposure(read_square_grid(std::string(arguments[1]), size), parse_number<float>(arguments[3]),
                 parse_number<std::int32_t>(arguments[4]), parse_number<std::int32_t>(arguments[5]));
    write_raw_file(std::string(arguments[6]), result.cells);
    return true;
  }
  if (arguments.size() == 6 && arguments[0] == "compare") {
    compare({arguments.begin() + 1, arguments.end()});
    return true;
  }
  throw std::invalid_argument(
      "usage: sun_peer_check dem <size> <height-scale> <file>\n"
      "       sun_peer_check exposure <dem-file> <size> <extent> <first-day> <last-day> <file>\n"
      "       sun_peer_check compare <exposure-file> <beam-file> <size> <margin> <picture>");
}

}  // namespace

int main(int argc, char** argv) { return run_command_line("sun_peer_check", argc, argv, run); }

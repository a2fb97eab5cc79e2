// The diffuse light of Shade against gdaldem hillshade's Horn shading, for bench/hillshade_peer_check.sh:
//   hillshade_peer_check dem <plane|waves|fractal> <size> <file>
//       writes a size x size DEM as raw little-endian float32, row 0 north
//   hillshade_peer_check compare <dem-file> <size> <extent> <height-scale> <tolerance> <azimuth> <altitude>
//                                <hillshade-file> [<azimuth> <altitude> <hillshade-file>]...
//       runs Shade with the direct light alone once per light and prints, over all cells but the outer rows and
//       columns (no data in the hillshade), the largest and the mean difference from (B - 1) / 254 in grey levels,
//       B a byte of the raw hillshade file; fails when the largest exceeds the tolerance ("-" for none)
#include <bit>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <numbers>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host_kit/device_session.hpp"
#include "host_kit/fractal_terrain.hpp"
#include "host_kit/shared_library.hpp"
#include "tools/command_line.hpp"
#include "tools/parse_number.hpp"
#include "tools/raw_file.hpp"

namespace {

static_assert(std::endian::native == std::endian::little, "the DEM files are written in native byte order");

constexpr double grey_levels = 254.0;

// Stored heights over u = column / size and v = row / size; with the script's record (600 world units of height
// over 4096 across) every slope stays below about 1.
float plane_height(double u, double v) { return static_cast<float>(2.0 * u - 1.2 * v); }

// Four long sines in four directions, the shortest 65 cells long on a 512 grid; amplitudes follow the wavelengths
// so that each adds the same steepness.
float waves_height(double u, double v) {
  struct wave {
    double length;  // in grid sides
    double direction;
    double phase;
  };
  constexpr wave waves[] = {{1.0, 0.3, 0.0}, {1.0 / 2.7, 2.0, 1.0}, {1.0 / 5.3, 4.1, 2.0}, {1.0 / 7.9, 5.5, 3.0}};
  double h = 0.5;
  for (const wave& w : waves) {
    const double along = u * std::cos(w.direction) + v * std::sin(w.direction);
    h += 0.25 * w.length * std::sin(2.0 * std::numbers::pi * along / w.length + w.phase);
  }
  return static_cast<float>(h);
}

float_grid dem(std::string_view kind, std::size_t size) {
  if (kind == "fractal") return fractal_terrain(size, 5);  // the lighting benchmark's terrain
  float (*height)(double, double) = nullptr;
  if (kind == "plane") height = plane_height;
  if (kind == "waves") height = waves_height;
  if (height == nullptr) throw std::invalid_argument("unknown DEM: " + std::string(kind));
  float_grid grid(size, size);
  const auto side = static_cast<double>(size);
  for (std::size_t y = 0; y < size; ++y)
    for (std::size_t x = 0; x < size; ++x)
      grid.at(x, y) = height(static_cast<double>(x) / side, static_cast<double>(y) / side);
  return grid;
}

void ignore_text(const char*) {}
void ignore_bytes(std::size_t) {}
void ignore_progress(double) {}
bool never_cancel() { return false; }
void unused() {}
void show_error(const char* text) { std::fprintf(stderr, "Shade: %s\n", text); }

const Callbacks quiet_callbacks = {ignore_progress, never_cancel, ignore_text,  unused,
                                   show_error,      ignore_bytes, ignore_bytes, never_cancel};

class shading {
 public:
  shading(const float_grid& heights, float extent, float height_scale)
      : library_(PELORIN_LIBRARY_PATH),
        queue_(library_, "cpu", quiet_callbacks),
        shade_(library_.symbol<decltype(Shade)>("Shade")),
        heights_(heights) {
    params_.width = params_.height = static_cast<std::int32_t>(heights.width);
    params_.extent = extent;
    params_.height_scale = height_scale;
    params_.direct_light = 1;
  }

  // The diffuse light from the azimuth (degrees clockwise from north, the side of row 0; 90 is the side of the
  // last column) at the altitude (degrees above the horizon), and the milliseconds Shade took.
  float_grid diffuse(double azimuth, double altitude, double& milliseconds) {
    const double a = azimuth * std::numbers::pi / 180.0, e = altitude * std::numbers::pi / 180.0;
    params_.light_direction[0] = static_cast<float>(std::sin(a) * std::cos(e));
    params_.light_direction[1] = static_cast<float>(-std::cos(a) * std::cos(e));
    params_.light_direction[2] = static_cast<float>(std::sin(e));
    float_grid light(heights_.width, heights_.height), composed_0 = light, composed_1 = light, composed_2 = light;
    const auto start = std::chrono::steady_clock::now();
    const RunStatus status =
        shade_(queue_.handle(), heights_.cells.data(), light.cells.data(), nullptr, nullptr, composed_0.cells.data(),
               composed_1.cells.data(), composed_2.cells.data(), nullptr, nullptr, nullptr, &params_, &quiet_callbacks);
    milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (status != RUN_FINISHED) throw std::runtime_error("Shade returned " + std::to_string(status));
    return light;
  }

 private:
  library library_;
  device_queue queue_;
  decltype(&Shade) shade_;
  const float_grid& heights_;
  ShadeParameters params_{};
};

struct difference {
  double largest = 0.0;
  double mean = 0.0;
  std::size_t x = 0, y = 0;  // where the largest is
};

// In grey levels, over the cells that have all eight neighbours.
difference grey_level_difference(const float_grid& diffuse, const std::vector<std::uint8_t>& hillshade) {
  difference d;
  double sum = 0.0;
  for (std::size_t y = 1; y + 1 < diffuse.height; ++y)
    for (std::size_t x = 1; x + 1 < diffuse.width; ++x) {
      const std::uint8_t b = hillshade[y * diffuse.width + x];
      if (b == 0)
        throw std::runtime_error("no data in the hillshade at column " + std::to_string(x) + ", row " +
                                 std::to_string(y));
      const double off = std::abs((b - 1.0) - grey_levels * diffuse.at(x, y));
      sum += off;
      if (off > d.largest) d = {off, 0.0, x, y};
    }
  d.mean = sum / static_cast<double>((diffuse.width - 2) * (diffuse.height - 2));
  return d;
}

// Returns whether every light kept within the tolerance.
bool compare(const std::vector<std::string_view>& arguments) {
  const auto size = parse_number<std::size_t>(arguments[1]);
  if (size < 3) throw std::invalid_argument("the DEM needs an interior");
  const float_grid heights = read_square_grid(std::string(arguments[0]), size);
  const bool judged = arguments[4] != "-";
  const double tolerance = judged ? parse_number<double>(arguments[4]) : 0.0;
  shading shade(heights, parse_number<float>(arguments[2]), parse_number<float>(arguments[3]));
  bool within = true;
  for (std::size_t i = 5; i + 2 < arguments.size(); i += 3) {
    const auto azimuth = parse_number<double>(arguments[i]), altitude = parse_number<double>(arguments[i + 1]);
    double milliseconds = 0.0;
    const float_grid light = shade.diffuse(azimuth, altitude, milliseconds);
    const difference d =
        grey_level_difference(light, read_raw_file<std::uint8_t>(std::string(arguments[i + 2]), size * size));
    const bool ok = !judged || d.largest <= tolerance;
    within = within && ok;
    std::printf(
        "  azimuth %5.1f altitude %4.1f: largest %.3f (column %zu, row %zu), mean %.4f grey levels%s;"
        " Shade %.1f ms\n",
        azimuth, altitude, d.largest, d.x, d.y, d.mean, judged ? (ok ? "" : "  ABOVE TOLERANCE") : "", milliseconds);
  }
  return within;
}

bool run(const std::vector<std::string_view>& arguments) {
  if (arguments.size() == 4 && arguments[0] == "dem") {
    const float_grid grid = dem(arguments[1], parse_number<std::size_t>(arguments[2]));
    write_raw_file(std::string(arguments[3]), grid.cells);
    return true;
  }
  if (arguments.size() >= 9 && (arguments.size() - 6) % 3 == 0 && arguments[0] == "compare")
    return compare({arguments.begin() + 1, arguments.end()});
  throw std::invalid_argument(
      "usage: hillshade_peer_check dem <plane|waves|fractal> <size> <file>\n"
      "       hillshade_peer_check compare <dem-file> <size> <extent> <height-scale> <tolerance|->"
      " <azimuth> <altitude> <hillshade-file> [<azimuth> <altitude> <hillshade-file>]...");
}

}  // namespace

int main(int argc, char** argv) { return run_command_line("hillshade_peer_check", argc, argv, run); }

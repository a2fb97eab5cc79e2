// The surface of MeshRasterizer_RenderPointCloud against gdal_grid's linear interpolation, for
// bench/point_cloud_peer_check.sh:
//   point_cloud_peer_check render <size> <count> <seed> <folder>
//       writes count points uniform in [1, size - 1)^2, so that none moves, at the heights of the fractal terrain
//       times 100 as folder/points.csv (x,y,z), and our heights and triangle ids over a size x size grid (NaN where
//       no triangle reaches) as raw float32 folder/ours.f32 and folder/ids.f32
//   point_cloud_peer_check compare <size> <folder> <flip>
//       reads folder/theirs.f32 (row 0 at y = size when flip is 1) and prints, over the cells whose neighbours
//       our render all covers and whose centres lie inside the triangle that drew them, the largest difference as
//       a share of that triangle's height range; holds when none passes 0.5 % (the enlargement of the triangles
//       by 1.005)
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host_kit/device_session.hpp"
#include "host_kit/fractal_terrain.hpp"
#include "host_kit/host_callbacks.hpp"
#include "host_kit/shared_library.hpp"
#include "mesh_rasterizer/cell_winner.hpp"
#include "mesh_rasterizer/delaunay_triangulation.hpp"
#include "tools/command_line.hpp"
#include "tools/parse_number.hpp"
#include "tools/raw_file.hpp"

namespace {

static_assert(std::endian::native == std::endian::little, "the grid files are written in native byte order");

constexpr float not_reached = std::numeric_limits<float>::quiet_NaN();
constexpr double enlargement_share = 0.005;

std::vector<float> cloud(std::size_t size, std::size_t count, std::uint32_t seed) {
  const float_grid terrain = fractal_terrain(size, seed);
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> coordinate(1.0f, static_cast<float>(size) - 1.0f);
  std::vector<float> points;
  for (std::size_t k = 0; k < count; ++k) {
    const float x = coordinate(random), y = coordinate(random);
    points.insert(points.end(), {x, y, 100.0f * terrain.at(std::size_t(x), std::size_t(y))});
  }
  return points;
}

void render(std::size_t size, std::size_t count, std::uint32_t seed, const std::string& folder) {
  const std::vector<float> points = cloud(size, count, seed);
  std::ofstream csv(folder + "/points.csv");
  csv << "x,y,z\n";
  csv.precision(9);
  for (std::size_t k = 0; k < points.size(); k += 3)
    csv << points[k] << ',' << points[k + 1] << ',' << points[k + 2] << '\n';
  if (!csv) throw std::runtime_error("cannot write the points");
  const library terrain_library(PELORIN_LIBRARY_PATH);
  const device_queue queue(terrain_library, "cpu", console_callbacks());
  const auto render_cloud =
      terrain_library.symbol<decltype(MeshRasterizer_RenderPointCloud)>("MeshRasterizer_RenderPointCloud");
  MeshParameters p{};
  p.width = p.height = static_cast<std::int32_t>(size);
  p.point_count = static_cast<std::int32_t>(count);
  std::vector<float> heights(size * size, not_reached), ids(size * size, not_reached);
  const RunStatus status = render_cloud(queue.handle(), points.data(), heights.data(), ids.data(), nullptr, nullptr,
                                        nullptr, &p, &console_callbacks());
  if (status != RUN_FINISHED)
    throw std::runtime_error("MeshRasterizer_RenderPointCloud returned " + std::to_string(status));
  write_raw_file(folder + "/ours.f32", heights);
  write_raw_file(folder + "/ids.f32", ids);
}

// The points of points.csv as x, y, z.
std::vector<double> read_points(const std::string& path) {
  std::ifstream csv(path);
  std::string line;
  std::getline(csv, line);
  std::vector<double> points;
  double x, y, z;
  char comma;
  while (csv >> x >> comma >> y >> comma >> z) points.insert(points.end(), {x, y, z});
  return points;
}

bool compare(std::size_t size, const std::string& folder, bool flip) {
  const std::vector<double> points = read_points(folder + "/points.csv");
  std::vector<double> coordinates;
  for (std::size_t k = 0; k < points.size(); k += 3) coordinates.insert(coordinates.end(), {points[k], points[k + 1]});
  const mesh_rasterizer::DelaunayTriangulation triangulation(coordinates);
  // Each triangle by its id.
  std::unordered_map<std::uint32_t, std::uint32_t> triangle_of_id;
  const auto& corner = triangulation.triangle_indices;
  for (std::uint32_t t = 0; 3 * std::size_t{t} < corner.size(); ++t)
    triangle_of_id.emplace(std::bit_cast<std::uint32_t>(mesh_rasterizer::triangle_id(t)), t);
  const auto height_range = [&](std::uint32_t t) {
    const double z0 = points[3 * corner[3 * t] + 2], z1 = points[3 * corner[3 * t + 1] + 2],
                 z2 = points[3 * corner[3 * t + 2] + 2];
    return std::max({z0, z1, z2}) - std::min({z0, z1, z2});
  };
  // Whether (x, y) lies inside triangle t itself, rather than only in the band its enlargement adds.
  const auto within = [&](std::uint32_t t, double x, double y) {
    const auto side = [&](std::size_t a, std::size_t b) {
      return (points[3 * b] - points[3 * a]) * (y - points[3 * a + 1]) -
             (points[3 * b + 1] - points[3 * a + 1]) * (x - points[3 * a]);
    };
    const double s0 = side(corner[3 * t], corner[3 * t + 1]), s1 = side(corner[3 * t + 1], corner[3 * t + 2]),
                 s2 = side(corner[3 * t + 2], corner[3 * t]);
    return (s0 <= 0 && s1 <= 0 && s2 <= 0) || (s0 >= 0 && s1 >= 0 && s2 >= 0);
  };
  const std::vector<float> ours = read_raw_file<float>(folder + "/ours.f32", size * size);
  const std::vector<float> ids = read_raw_file<float>(folder + "/ids.f32", size * size);
  const std::vector<float> theirs = read_raw_file<float>(folder + "/theirs.f32", size * size);
  double worst = 0;
  std::size_t compared = 0, beyond = 0, in_band = 0;
  for (std::size_t y = 1; y + 1 < size; ++y)
    for (std::size_t x = 1; x + 1 < size; ++x) {
      bool inside = true;
      for (std::size_t v = y - 1; v <= y + 1; ++v)
        for (std::size_t u = x - 1; u <= x + 1; ++u) inside = inside && std::isfinite(ours[v * size + u]);
      const float peer = theirs[(flip ? size - 1 - y : y) * size + x];
      if (!inside || !std::isfinite(peer) || std::fabs(peer) > 1e20f) continue;
      const auto found = triangle_of_id.find(std::bit_cast<std::uint32_t>(ids[y * size + x]));
      if (found == triangle_of_id.end()) throw std::runtime_error("an id that names no triangle");
      // A centre in the band along an edge takes the plane of the lower-numbered triangle beyond its edge: its
      // distance from the surface there depends on the crease, not on the enlargement alone.
      if (!within(found->second, x + 0.5, y + 0.5)) {
        ++in_band;
        continue;
      }
      const double range = height_range(found->second);
      const double difference = std::fabs(double(ours[y * size + x]) - peer);
      worst = std::max(worst, difference / std::max(range, 1e-9));
      ++compared;
      // A float's rounding beside the enlargement's share.
      if (difference > enlargement_share * range + 1e-5 * std::fabs(peer)) ++beyond;
    }
  std::printf(
      "  %zu interior cells inside their own triangle, the largest difference %.4f %% of its height range, "
      "%zu beyond 0.5 %%; %zu cells in the enlargement's band along an edge left out\n",
      compared, 100.0 * worst, beyond, in_band);
  return compared > 0 && beyond == 0;
}

bool run(const std::vector<std::string_view>& arguments) {
  if (arguments.size() == 5 && arguments[0] == "render") {
    render(parse_number<std::size_t>(arguments[1]), parse_number<std::size_t>(arguments[2]),
           parse_number<std::uint32_t>(arguments[3]), std::string(arguments[4]));
    return true;
  }
  if (arguments.size() == 4 && arguments[0] == "compare")
    return compare(parse_number<std::size_t>(arguments[1]), std::string(arguments[2]), arguments[3] == "1");
  throw std::invalid_argument(
      "usage: point_cloud_peer_check render <size> <count> <seed> <folder>\n"
      "       point_cloud_peer_check compare <size> <folder> <flip>");
}

}  // namespace

int main(int argc, char** argv) { return run_command_line("point_cloud_peer_check", argc, argv, run); }

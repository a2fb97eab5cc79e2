/*
 * Checks run records and meshes before any device work, returning the first reason found as a
 * string view, or none when the input is usable. The memory estimates add a grid term from
 * grid_memory_estimate to a vertex, triangle or point term through saturated_sum. A total that
 * would overflow therefore stops at the 64-bit maximum instead of wrapping to a small count.
 */
#include "parameters.hpp"

#include <cmath>
#include <limits>

#include "frame/memory_estimate.hpp"

namespace mesh_rasterizer {

namespace {

std::uint64_t saturated_sum(std::uint64_t a, std::uint64_t b) {
  constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
  // Example: with a at the maximum minus 3 and b at 5, a exceeds the maximum minus 5, so the
  // result is the maximum rather than 1.
  return a > most - b ? most : a + b;
}

}  // namespace

std::optional<std::string_view> refusal(const Parameters& params) {
  if (params.width <= 0 || params.height <= 0) return "mesh rendering needs a width and height of at least 1";
  // This is 1073741823, which doubles to 2147483646 and still fits; a side of 1073741824 would
  // double past the int32 range.
  constexpr std::int32_t largest_doubled = std::numeric_limits<std::int32_t>::max() / 2;
  if (params.supersample != 0 && (params.width > largest_doubled || params.height > largest_doubled))
    return "a supersampled width and height must stay within 32 bits when doubled";
  return std::nullopt;
}

std::optional<std::string_view> normal_map_refusal(const Parameters& params) {
  if (params.width <= 0 || params.height <= 0) return "a normal map needs a width and height of at least 1";
  // The one test refuses zero, negative, infinite and NaN ratios.
  if (!(std::isfinite(params.height_ratio) && params.height_ratio > 0.0f))
    return "height_ratio must be finite and positive";
  return std::nullopt;
}

std::optional<std::string_view> refusal(const Mesh& mesh) {
  if (mesh.vertices == nullptr && mesh.vertex_count != 0) return "the mesh has a vertex count but no vertices";
  if (mesh.triangles == nullptr && mesh.triangle_count != 0) return "the mesh has a triangle count but no triangles";
  // No early exit, so that the pass vectorises.
  bool indices_below_count = true;
  const std::uint32_t* indices = mesh.triangles;
  for (std::size_t t = 0; t < mesh.triangle_count; ++t) {
    // Triangles are four indices apart; only the first three are checked against vertex_count.
    const std::uint32_t* triangle = indices + 4 * t;
    indices_below_count &=
        (triangle[0] < mesh.vertex_count) & (triangle[1] < mesh.vertex_count) & (triangle[2] < mesh.vertex_count);
  }
  if (!indices_below_count) return "a triangle index is at or above vertex_count";
  return std::nullopt;
}

std::optional<std::string_view> displacement_refusal(const Mesh& mesh) {
  // Normals are checked first, so a mesh missing both normals and triangles reports the normals.
  if (mesh.normals == nullptr && mesh.vertex_count != 0) return "the mesh has a vertex count but no normals";
  return refusal(mesh);
}

std::optional<std::string_view> point_cloud_refusal(const Parameters& params, const float* points) {
  if (params.width <= 0 || params.height <= 0) return "a point-cloud render needs a width and height of at least 1";
  if (points == nullptr && params.point_count > 0) return "the point cloud has a point count but no points";
  return std::nullopt;
}

std::uint64_t point_cloud_memory_estimate(const Parameters& params, bool attributes) {
  const std::uint64_t grids = grid_memory_estimate(params.width, params.height, 8);
  // The count is widened before multiplying, so 32 times any int32 fits. Example: 100 points with
  // attributes give 3216 bytes; a count of -1 without attributes gives -32.
  const std::int64_t points = 32 * std::int64_t{params.point_count} + (attributes ? 16 : 0);
  if (points >= 0) return saturated_sum(grids, static_cast<std::uint64_t>(points));
  // A negative count lowers the sum as a signed sum would: one below zero wraps to a count no device holds (the
  // notice, which compares it as signed, shows its floor), and a saturated grid term stays saturated.
  if (grids == std::numeric_limits<std::uint64_t>::max()) return grids;
  return grids + static_cast<std::uint64_t>(points);
}

std::uint64_t memory_estimate(const Mesh& mesh, const Parameters& params) {
  constexpr std::uint64_t bytes_per_element = 16;
  const std::uint64_t bytes_per_cell = params.supersample != 0 ? 52 : 16;
  const std::uint64_t arrays =
      bytes_per_element * mesh.vertex_count + bytes_per_element * mesh.triangle_count;  // below 2^37
  return saturated_sum(grid_memory_estimate(params.width, params.height, bytes_per_cell), arrays);
}

std::uint64_t displacement_memory_estimate(const Mesh& mesh, const Parameters& params) {
  const std::uint64_t bytes_per_cell = params.supersample != 0 ? 28 : 16;
  // Each count is widened to 64 bits before it is multiplied, so the products do not wrap before
  // the saturated sum.
  const std::uint64_t arrays = 32 * std::uint64_t{mesh.vertex_count} + 16 * std::uint64_t{mesh.triangle_count};
  return saturated_sum(grid_memory_estimate(params.width, params.height, bytes_per_cell), arrays);
}

}  // namespace mesh_rasterizer

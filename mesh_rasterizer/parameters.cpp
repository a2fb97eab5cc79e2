#include "parameters.hpp"

#include <cmath>
#include <limits>

#include "frame/memory_estimate.hpp"

namespace mesh_rasterizer {

std::optional<std::string_view> refusal(const Parameters& params) {
  if (params.width <= 0 || params.height <= 0) return "mesh rendering needs a width and height of at least 1";
  constexpr std::int32_t largest_doubled = std::numeric_limits<std::int32_t>::max() / 2;
  if (params.supersample != 0 && (params.width > largest_doubled || params.height > largest_doubled))
    return "a supersampled width and height must stay within 32 bits when doubled";
  return std::nullopt;
}

std::optional<std::string_view> normal_map_refusal(const Parameters& params) {
  if (params.width <= 0 || params.height <= 0) return "a normal map needs a width and height of at least 1";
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
    const std::uint32_t* triangle = indices + 4 * t;
    indices_below_count &= (triangle[0] < mesh.vertex_count) & (triangle[1] < mesh.vertex_count) &
                           (triangle[2] < mesh.vertex_count);
  }
  if (!indices_below_count) return "a triangle index is at or above vertex_count";
  return std::nullopt;
}

std::uint64_t memory_estimate(const Mesh& mesh, const Parameters& params) {
  constexpr std::uint64_t bytes_per_element = 16;
  const std::uint64_t bytes_per_cell = params.supersample != 0 ? 52 : 16;
  const std::uint64_t arrays =
      bytes_per_element * mesh.vertex_count + bytes_per_element * mesh.triangle_count;  // below 2^37
  const std::uint64_t grids = grid_memory_estimate(params.width, params.height, bytes_per_cell);
  constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
  return grids > most - arrays ? most : grids + arrays;
}

}  // namespace mesh_rasterizer

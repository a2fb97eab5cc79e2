#include "ao_directions.hpp"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <vector>

#include "icosphere.hpp"

namespace lighting {
namespace {

// Directions at or below this height look into the ground; those between it and the horizon still catch the
// sky over lower terrain.
constexpr float lowest_kept_z = -0.15f;

// Straight up or down: no horizontal step to walk the grid along.
bool is_vertical(const sycl::float3& direction) { return direction.x() == 0.0f && direction.y() == 0.0f; }

}  // namespace

std::int32_t ao_subdivisions_used(const Parameters& params) {
  return params.ao_mode != 0 ? params.hybrid_ao_subdivisions : params.ao_subdivisions;
}

std::uint64_t icosphere_vertex_count(std::int32_t n) {
  if (n <= 0) return 12;
  if (n > 30) return std::numeric_limits<std::uint64_t>::max();
  return 10 * (std::uint64_t{1} << (2 * n)) + 2;
}

ao_direction_counts write_ao_directions(const Parameters& params, sycl::float3* directions, sycl::float2* offsets,
                                        std::uint64_t capacity) {
  const std::int32_t subdivisions = ao_subdivisions_used(params);
  if (icosphere_vertex_count(subdivisions) > capacity)
    throw std::length_error("more ambient-occlusion directions than the direction buffers hold");
  const std::vector<sycl::float3> vertices = icosphere_vertices(subdivisions);
  std::int32_t kept = 0;
  for (const sycl::float3& vertex : vertices) {
    if (vertex.z() <= lowest_kept_z || is_vertical(vertex)) continue;
    directions[kept] = vertex;
    offsets[kept] = {0.5f, 0.5f};
    ++kept;
  }
  return {kept, static_cast<std::int32_t>(vertices.size())};
}

ao_direction_counts init_ao_directions(const Parameters& params, sycl::buffer<sycl::float3>& directions,
                                       sycl::buffer<sycl::float2>& offsets) {
  const sycl::host_accessor offset{offsets, sycl::write_only, sycl::no_init};
  const sycl::host_accessor direction{directions, sycl::write_only, sycl::no_init};
  return write_ao_directions(params, direction.data(), offset.data(), std::min(direction.size(), offset.size()));
}

}  // namespace lighting

/*
 * Builds per-vertex normals and tangents: each usable triangle adds its unit face normal and its
 * rising-x direction to its three corners, each weighted by that corner's angle. Each vertex's
 * sums are scaled to unit length only once all triangles have been added.
 */
#include "vertex_frames.hpp"

#include <cmath>
#include <cstdint>

#include "vector3.hpp"

namespace mesh_rasterizer {

namespace {

// The angle between two edges, by the cosine of their unit vectors; rounding can push that cosine just past 1 on
// a thin triangle, which is clamped back rather than turned into NaN.
float corner_angle(const sycl::float3& a, const sycl::float3& b) {
  // Both edges are non-zero here, since triangles without positive area are skipped before this is
  // called.
  const float cosine = dot(divided(a, length(a)), divided(b, length(b)));
  return std::acos(sycl::fmin(sycl::fmax(cosine, -1.0f), 1.0f));
}

void add_scaled(sycl::float3& sum, float by, const sycl::float3& v) {
  sum = sycl::float3(sum.x() + by * v.x(), sum.y() + by * v.y(), sum.z() + by * v.z());
}

void make_unit(std::vector<sycl::float3>& vectors) {
  for (sycl::float3& v : vectors) {
    const float size = length(v);
    // A zero sum stays zero instead of becoming 0/0.
    if (size > 0.0f) v = divided(v, size);
  }
}

}  // namespace

vertex_frames compute_vertex_normals_and_tangents(const Mesh& mesh) {
  vertex_frames frames{std::vector<sycl::float3>(mesh.vertex_count, sycl::float3(0.0f)),
                       std::vector<sycl::float3>(mesh.vertex_count, sycl::float3(0.0f))};
  const auto vertex = [&](std::uint32_t i) {
    // Vertices are four floats apart and triangles four indices apart; the fourth value of each is
    // not read.
    const float* v = mesh.vertices + 4 * std::size_t{i};
    return sycl::float3(v[0], v[1], v[2]);
  };
  for (std::size_t t = 0; t < mesh.triangle_count; ++t) {
    const std::uint32_t* const index = mesh.triangles + 4 * t;
    const sycl::float3 p[3] = {vertex(index[0]), vertex(index[1]), vertex(index[2])};
    const sycl::float3 e1 = difference(p[1], p[0]), e2 = difference(p[2], p[0]);
    const sycl::float3 c = cross(e1, e2);
    const float area = length(c);
    // A NaN area fails this test too.
    if (!(area > 0.0f && std::isfinite(area))) continue;
    const sycl::float3 face = divided(sycl::float3(-c.x(), -c.y(), -c.z()), area);
    const float angles[3] = {corner_angle(e1, e2), corner_angle(difference(p[0], p[1]), difference(p[2], p[1])),
                             corner_angle(difference(p[0], p[2]), difference(p[1], p[2]))};
    // Infinite when C.z is 0, and in that case the tangent is not added. For (0,0,0), (1,0,0),
    // (0,1,0): C = (0,0,1), face (0,0,-1), rising_x (1,0,0), and the corner angles are pi/2, pi/4
    // and pi/4.
    const float reciprocal_z = 1.0f / c.z();
    const sycl::float3 rising_x(reciprocal_z * c.z(), 0.0f, reciprocal_z * -c.x());
    for (int k = 0; k < 3; ++k) {
      add_scaled(frames.normals[index[k]], angles[k], face);
      if (c.z() != 0.0f) add_scaled(frames.tangents[index[k]], angles[k], rising_x);
    }
  }
  make_unit(frames.normals);
  make_unit(frames.tangents);
  return frames;
}

}  // namespace mesh_rasterizer

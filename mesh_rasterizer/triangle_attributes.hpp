// The attribute triple a point-cloud triangle is painted with: of 13 samples of three attribute grids inside the
// triangle, the one that agrees best with the others.
#pragma once

#include <cstdint>

#include <sycl/sycl.hpp>

#include "geometry.hpp"

namespace mesh_rasterizer {

// Three attribute grids of size.x() columns and size.y() rows, row-major.
struct attribute_grids {
  sycl::int2 size;
  const float* a;
  const float* b;
  const float* c;
};

inline constexpr int attribute_sample_count = 13;

// The weights of the triangle's corners p0, p1 and p2 at each sample. Sample 0 is formed as the corners' sum times
// 0.333: its weights sum to 0.999, so it lies a little nearer the origin than the centroid.
inline constexpr float corner_weights[attribute_sample_count][3] = {
    {0.333f, 0.333f, 0.333f}, {0.6f, 0.2f, 0.2f},   {0.2f, 0.6f, 0.2f},   {0.2f, 0.2f, 0.6f},   {0.4f, 0.4f, 0.2f},
    {0.4f, 0.2f, 0.4f},       {0.2f, 0.4f, 0.4f},   {0.7f, 0.15f, 0.15f}, {0.15f, 0.7f, 0.15f}, {0.15f, 0.15f, 0.7f},
    {0.5f, 0.25f, 0.25f},     {0.25f, 0.5f, 0.25f}, {0.25f, 0.25f, 0.5f}};

[[gnu::always_inline]] inline sycl::float2 attribute_sample_position(int k, const sycl::float2& p0,
                                                                     const sycl::float2& p1, const sycl::float2& p2) {
  if (k == 0) return (p0 + p1 + p2) * corner_weights[0][0];
  return corner_weights[k][0] * p0 + corner_weights[k][1] * p1 + corner_weights[k][2] * p2;
}

// The sample whose summed inverse squared distance (plus 0.001) to all samples is highest; the first of equal
// scores wins, and (0, 0, 0) when no score is above 0.
[[gnu::always_inline]] inline sycl::float3 most_agreeing(const sycl::float3 (&samples)[attribute_sample_count]) {
  float best = 0.0f;
  sycl::float3 choice{0.0f, 0.0f, 0.0f};
  for (int k = 0; k < attribute_sample_count; ++k) {
    float score = 0.0f;
    for (int j = 0; j < attribute_sample_count; ++j) {
      const float da = samples[k].x() - samples[j].x();
      const float db = samples[k].y() - samples[j].y();
      const float dc = samples[k].z() - samples[j].z();
      score += 1.0f / (da * da + db * db + dc * dc + 0.001f);
    }
    if (score > best) {
      best = score;
      choice = samples[k];
    }
  }
  return choice;
}

// The triple picked for the triangle with corners p0, p1, p2 in grid space.
[[gnu::always_inline]] inline sycl::float3 pick_attributes(const sycl::float2& p0, const sycl::float2& p1,
                                                           const sycl::float2& p2, const attribute_grids& grids) {
  sycl::float3 samples[attribute_sample_count];
  for (int k = 0; k < attribute_sample_count; ++k)
    samples[k] = sample_texture(attribute_sample_position(k, p0, p1, p2), grids.size, grids.a, grids.b, grids.c);
  return most_agreeing(samples);
}

// The triple picked for a triangle of point indices, of points whose x and y are in grid space.
[[gnu::always_inline]] inline sycl::float3 pick_triangle(const sycl::uint3& triangle, const sycl::float3* points,
                                                         const attribute_grids& grids) {
  const auto corner = [&](unsigned int k) { return sycl::float2(points[k].x(), points[k].y()); };
  return pick_attributes(corner(triangle.x()), corner(triangle.y()), corner(triangle.z()), grids);
}

}  // namespace mesh_rasterizer

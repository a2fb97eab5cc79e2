// What the normal-map bake computes for one cell: the mesh point above or below the cell centre, the ray along
// the interpolated vertex normal to the heightfield, and the heightfield's normal there in the interpolated
// frame (tangent, bitangent, normal), mapped from [-1, 1] to [0, 1].
#pragma once

#include <cstdint>

#include <sycl/sycl.hpp>

#include "geometry.hpp"
#include "heightmap_intersection.hpp"
#include "kernels/edge_clamped_bilinear.hpp"
#include "triangle_rasterization.hpp"
#include "vector3.hpp"

namespace mesh_rasterizer {

// u a + v b + w c, in the order v b + w c + u a.
inline sycl::float3 blend(float u, const sycl::float3& a, float v, const sycl::float3& b, float w,
                          const sycl::float3& c) {
  return sycl::float3((v * b.x() + w * c.x()) + u * a.x(), (v * b.y() + w * c.y()) + u * a.y(),
                      (v * b.z() + w * c.z()) + u * a.z());
}

// The baked channels and sample position of one cell.
struct baked_cell {
  float x, y, z;
  sycl::float2 position;
};

// What the bake reads: the grids of width x height cells and the mesh in grid space with its vertex frames.
struct bake_inputs {
  const std::uint32_t* triangle_index;  // no_triangle where no triangle covers the cell
  const sycl::uint3* triangles;
  const sycl::float3* tangents;
  const sycl::float3* normals;
  const sycl::float3* vertices;
  const float* heights;
  float scale;  // cells per height unit
  std::int32_t width, height;
  const sycl::float3* terrain_normals;
  surface_bounds bounds;

  // A point of the grid clamped into [0, width - 1] x [0, height - 1].
  sycl::float2 clamped(float x, float y) const {
    return sycl::float2(sycl::fmin(sycl::fmax(x, 0.0f), static_cast<float>(width - 1)),
                        sycl::fmin(sycl::fmax(y, 0.0f), static_cast<float>(height - 1)));
  }

  // Cell (column c, row r). A cell no triangle covers gets the neutral channels (0.5, 0.5, 1) at its centre.
  baked_cell bake(std::int32_t c, std::int32_t r) const {
    const sycl::float2 p(static_cast<float>(c) + 0.5f, static_cast<float>(r) + 0.5f);
    const std::uint32_t t = triangle_index[std::int64_t{r} * width + c];
    if (t == no_triangle) return {0.5f, 0.5f, 1.0f, clamped(p.x(), p.y())};
    const sycl::uint3 corner = triangles[t];
    const sycl::float3 v0 = vertices[corner.x()], v1 = vertices[corner.y()], v2 = vertices[corner.z()];
    // The weights against the enlarged triangle that covered the centre, used as they come: no inside test.
    float b0, b1, b2;
    enlarged_triangle::enlarged(sycl::float2(v0.x(), v0.y()), sycl::float2(v1.x(), v1.y()),
                                sycl::float2(v2.x(), v2.y()))
        .weights(p, b0, b1, b2);
    const sycl::float3 n = blend(b0, normals[corner.x()], b1, normals[corner.y()], b2, normals[corner.z()]);
    const sycl::float3 tangent = blend(b0, tangents[corner.x()], b1, tangents[corner.y()], b2, tangents[corner.z()]);
    const float z = ((b1 * v1.z() + b2 * v2.z()) + b0 * v0.z()) * scale;
    const sycl::float3 hit =
        intersect_heightmap(heights, sycl::float3(p.x(), p.y(), z), n, sycl::int2(width, height), scale, bounds);
    const sycl::float2 q = clamped(hit.x(), hit.y());
    const sycl::float3 sampled =
        kernels::edge_clamped_bilinear(terrain_normals, width, height, q.x() - 0.5f, q.y() - 0.5f);
    const sycl::float3 terrain = divided(sampled, length(sampled));
    // Coordinates so small or large that their squares leave the float range are first brought near 1, so that
    // no channel leaves [0, 1].
    const sycl::float3 frame =
        with_length_near_1(sycl::float3(dot(terrain, tangent), dot(terrain, cross(n, tangent)), dot(terrain, n)));
    const float l = length(frame);
    // The bitangent enters inverted: the channels are the coordinates in the frame (T, T x N, N).
    return {0.5f + 0.5f * frame.x() / l, 0.5f - 0.5f * frame.y() / l, 0.5f + 0.5f * frame.z() / l, q};
  }
};

}  // namespace mesh_rasterizer

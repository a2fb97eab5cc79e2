/*
 * Places a mesh into the grid. It builds a rotation matrix from three angles and takes a uniform
 * scale and offsets from the mesh's box. A kernel then turns, scales and moves every vertex. When
 * asked, a second kernel lowers the mesh so that its lowest vertex sits at the floor height.
 */
#include "vertex_placement.hpp"

#include <cmath>

#include "mesh_rasterizer.hpp"

namespace mesh_rasterizer {

rotation_matrix rotation_matrix_from_angles(float a, float b, float c) {
  // Multiplying degrees by pi/360 gives the half angles that the quaternion is built from.
  constexpr float half_radians_per_degree = 0.008726646f;  // pi / 360
  const float alpha = a * half_radians_per_degree, beta = b * half_radians_per_degree,
              gamma = c * half_radians_per_degree;
  const float sa = std::sin(alpha), ca = std::cos(alpha), sb = std::sin(beta), cb = std::cos(beta),
              sg = std::sin(gamma), cg = std::cos(gamma);
  float x = sa * cb * cg - ca * sb * sg;
  float y = ca * sb * cg + sa * cb * sg;
  float z = ca * cb * sg - sa * sb * cg;
  float w = ca * cb * cg + sa * sb * sg;
  const float length = std::sqrt(x * x + y * y + z * z + w * w);
  // A NaN length fails this test, which gives the identity.
  if (length > 0.0f) {
    const float reciprocal = 1.0f / length;
    x *= reciprocal, y *= reciprocal, z *= reciprocal, w *= reciprocal;
  } else {
    x = y = z = 0.0f, w = 1.0f;
  }
  return {1.0f - 2.0f * (y * y + z * z),
          2.0f * (x * y + z * w),
          2.0f * (x * z - y * w),
          0.0f,
          2.0f * (x * y - z * w),
          1.0f - 2.0f * (x * x + z * z),
          2.0f * (y * z + x * w),
          0.0f,
          2.0f * (x * z + y * w),
          2.0f * (y * z - x * w),
          1.0f - 2.0f * (x * x + y * y),
          0.0f,
          0.0f,
          0.0f,
          0.0f,
          1.0f};
}

placement placement_of(const bounding_box& box, const Parameters& params) {
  const float w = static_cast<float>(params.width), h = static_cast<float>(params.height);
  const float z_unit = w * params.height_ratio;
  const float scale_x = w / (box.max_x - box.min_x);
  const float scale_y = h / (box.max_y - box.min_y);
  const float scale_z = z_unit / (box.max_z - box.min_z);
  const float scale_xy = scale_y < scale_x ? scale_y : scale_x;
  // The smallest of the three scales, so the box fits on every axis; an axis of zero extent gives
  // an infinite scale, which the minimum passes over. For a 512 x 256 grid with height_ratio 0.25
  // (z_unit 128) and a 10 x 5 x 2 box, the scales are 51.2, 51.2 and 64, so fit is 51.2.
  const float fit = scale_z < scale_xy ? scale_z : scale_xy;
  return {sycl::float3((box.min_x + box.max_x) * 0.5f, (box.min_y + box.max_y) * 0.5f, (box.min_z + box.max_z) * 0.5f),
          fit * params.zoom,
          w * (0.5f + params.offset_x),
          h * (0.5f - params.offset_y),
          z_unit * (0.5f + params.offset_z),
          z_unit};
}

}  // namespace mesh_rasterizer

void MeshRasterizer::process_vertices(vertex_array& vertices, sycl::queue& queue,
                                      const mesh_rasterizer::Parameters& params) {
  using namespace mesh_rasterizer;
  const std::size_t n = vertices->count();
  const placement place = placement_of(compute_bounding_box(vertices, queue), params);
  rotation_matrix matrix = rotation_matrix_from_angles(params.rotation_x, -params.rotation_y, params.rotation_z);
  // Its release waits for the queue, so both kernels have finished on return.
  usm_ptr<float, 1> matrix_array(matrix.size(), queue, matrix.data(), false, true);
  sycl::float3* const vertex = vertices->data;
  const float* const m = matrix_array->data;
  queue.parallel_for(sycl::range<1>(n), [=](sycl::id<1> i) { place_vertex(vertex[i], m, place); });
  if (params.snap_bottom != 0) {
    // The box is taken again from the placed vertices, so lowest_z is in height units, like
    // floor_z.
    const float lowest_z = compute_bounding_box(vertices, queue).min_z;
    const float floor_z = params.offset_z;
    queue.parallel_for(sycl::range<1>(n), [=](sycl::id<1> i) { lower_vertex(vertex[i], lowest_z, floor_z); });
  }
}

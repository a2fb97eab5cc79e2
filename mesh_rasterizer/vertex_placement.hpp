// Bringing a mesh in model units into grid space: the rotation matrix, the values that fit the mesh's box into
// the grid, and what the placement and floor kernels do to one vertex.
#pragma once

#include <array>

#include <sycl/sycl.hpp>

#include "bounding_box.hpp"
#include "parameters.hpp"

namespace mesh_rasterizer {

using rotation_matrix = std::array<float, 16>;

// The row-major 4 x 4 matrix of the turn by a, b and c degrees about x, y and z, through the normalised
// quaternion q_z(c) q_y(b) q_x(a); the identity when that quaternion has no finite length. Its rows, applied to a
// column vector, turn by Rx(-a) Ry(-b) Rz(-c).
rotation_matrix rotation_matrix_from_angles(float a, float b, float c);

// What the placement kernel gives every vertex: the box centre, the uniform scale, the offsets and the z unit.
struct placement {
  sycl::float3 centre;
  float scale;     // the smallest of the three fitting scales, times zoom
  float offset_x;  // where the box centre lands, in cells
  float offset_y;
  float offset_z;  // the centre's height, in cells
  float z_unit;    // cells per height unit: width x height_ratio
};

// The placement that fits box into the record's grid (scales taken from the unturned box).
placement placement_of(const bounding_box& box, const Parameters& params);

// Turns vertex v about the box centre by the matrix's rows, scales and moves it; z in height units. The padding
// float is neither read nor written.
inline void place_vertex(sycl::float3& v, const float* m, const placement& p) {
  const float dx = v.x() - p.centre.x(), dy = v.y() - p.centre.y(), dz = v.z() - p.centre.z();
  const float rx = ((m[0] * dx + m[1] * dy) + m[2] * dz) + m[3];
  const float ry = ((m[4] * dx + m[5] * dy) + m[6] * dz) + m[7];
  const float rz = ((m[8] * dx + m[9] * dy) + m[10] * dz) + m[11];
  v.x() = p.scale * rx + p.offset_x;
  v.y() = p.scale * ry + p.offset_y;
  v.z() = (p.scale * rz + p.offset_z) / p.z_unit;
}

// Moves vertex v vertically (x and y stay) so that a vertex at lowest_z comes to floor_z.
inline void lower_vertex(sycl::float3& v, float lowest_z, float floor_z) { v.z() = v.z() - (lowest_z - floor_z); }

}  // namespace mesh_rasterizer

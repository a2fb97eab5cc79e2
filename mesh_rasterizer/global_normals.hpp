// The unit surface normals of a height grid, with heights and horizontal distances both in cells.
#pragma once

#include <cmath>

#include <sycl/sycl.hpp>

#include "frame/usm_ptr.hpp"
#include "parameters.hpp"
#include "stencils/neighbourhood.hpp"

namespace mesh_rasterizer {

// The vertical component of every unnormalised normal: the gradient sums below rise by 32 per cell for a slope
// of one height unit per cell, and a height unit spans width x height_ratio cells.
inline float normal_z_of(std::size_t width, float height_ratio) {
  return 32.0f / (static_cast<float>(width) * height_ratio);
}

// The normal of the cell at the centre of a clamped 3 x 3 window: the gradient sums with weights 3 and 10, x
// rising towards larger columns and y towards the row above.
inline sycl::float3 global_normal(const stencils::window& h, float normal_z) {
  const float gx = 3.0f * (((h.ne() + h.se()) - h.nw()) - h.sw()) + 10.0f * (h.e() - h.w());
  const float gy = 3.0f * (((h.nw() + h.ne()) - h.sw()) - h.se()) + 10.0f * (h.n() - h.s());
  const float x = -gx, y = gy, z = normal_z;
  const float length = std::sqrt((x * x + y * y) + z * z);
  return sycl::float3(x / length, y / length, z / length);
}

// Writes the normals of heights into normals, a grid of its range; the kernel is submitted, not waited for.
void write_global_normals(usm_ptr<float, 2>& heights, usm_ptr<sycl::float3, 2>& normals, const Parameters& params);

// A new grid of the normals of heights, of its range; its kernel is submitted, not waited for.
usm_ptr<sycl::float3, 2> compute_global_normals(usm_ptr<float, 2>& heights, Parameters params);

}  // namespace mesh_rasterizer

// The unit surface normals of a height grid, with heights and horizontal distances both in cells.
#pragma once

#include <cmath>
#include <limits>

#include <sycl/sycl.hpp>

#include "frame/usm_ptr.hpp"
#include "parameters.hpp"
#include "stencils/neighbourhood.hpp"
#include "vector3.hpp"

namespace mesh_rasterizer {

// The vertical component of every unnormalised normal: the gradient sums below rise by 32 per cell for a slope
// of one height unit per cell, and a height unit spans width x height_ratio cells. At most the largest float: a
// height_ratio so small that the quotient overflows leaves every normal upright.
inline float normal_z_of(std::size_t width, float height_ratio) {
  return sycl::fmin(32.0f / (static_cast<float>(width) * height_ratio), std::numeric_limits<float>::max());
}

// Whether dividing by the length keeps every normal under this normal_z: where its square overflows (a height unit
// of almost no cells) every normal would come out zero, and where it underflows to 0 (a height unit of very many
// cells) flat cells would come out NaN.
inline bool plain_division_keeps_normals(float normal_z) {
  const float square = normal_z * normal_z;
  return square > 0.0f && square < INFINITY;
}

// The unnormalised normal of the cell at the centre of a clamped 3 x 3 window: the gradient sums with weights 3 and
// 10, x rising towards larger columns and y towards the row above.
inline sycl::float3 unnormalised_normal(const stencils::window& h, float normal_z) {
  const float gx = 3.0f * (((h.ne() + h.se()) - h.nw()) - h.sw()) + 10.0f * (h.e() - h.w());
  const float gy = 3.0f * (((h.nw() + h.ne()) - h.sw()) - h.se()) + 10.0f * (h.n() - h.s());
  return sycl::float3(-gx, gy, normal_z);
}

// That normal divided by its length, where plain_division_keeps_normals(normal_z).
inline sycl::float3 global_normal(const stencils::window& h, float normal_z) {
  const sycl::float3 v = unnormalised_normal(h, normal_z);
  return divided(v, length(v));
}

// That normal where normal_z's square leaves the float range: the plain division where it underflowed and the
// slopes' squares still give a length, else the vector brought near unit length first; a flat cell faces straight
// up even where normal_z is 0 (width x height_ratio past the float range).
inline sycl::float3 global_normal_at_any_scale(const stencils::window& h, float normal_z) {
  const sycl::float3 v = unnormalised_normal(h, normal_z);
  const float size = length(v);
  if (size > 0.0f && normal_z * normal_z < INFINITY) return divided(v, size);
  if (v.x() == 0.0f && v.y() == 0.0f) return sycl::float3(v.x(), v.y(), 1.0f);
  return unit(v);
}

// Writes the normals of heights into normals, a grid of its range; the kernel is submitted, not waited for.
void write_global_normals(usm_ptr<float, 2>& heights, usm_ptr<sycl::float3, 2>& normals, const Parameters& params);

// A new grid of the normals of heights, of its range; its kernel is submitted, not waited for.
usm_ptr<sycl::float3, 2> compute_global_normals(usm_ptr<float, 2>& heights, Parameters params);

}  // namespace mesh_rasterizer

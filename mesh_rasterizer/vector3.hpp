// Three-component vector arithmetic of the normal-map bake and the heightfield's normals, each operation in one
// fixed order.
#pragma once

#include <cmath>

#include <sycl/sycl.hpp>

namespace mesh_rasterizer {

inline float dot(const sycl::float3& a, const sycl::float3& b) {
  return (a.x() * b.x() + a.y() * b.y()) + a.z() * b.z();
}

inline sycl::float3 cross(const sycl::float3& a, const sycl::float3& b) {
  return sycl::float3(a.y() * b.z() - a.z() * b.y(), a.z() * b.x() - a.x() * b.z(), a.x() * b.y() - a.y() * b.x());
}

inline sycl::float3 difference(const sycl::float3& a, const sycl::float3& b) {
  return sycl::float3(a.x() - b.x(), a.y() - b.y(), a.z() - b.z());
}

inline float length(const sycl::float3& v) { return std::sqrt(dot(v, v)); }

// Each component divided by by.
inline sycl::float3 divided(const sycl::float3& v, float by) {
  return sycl::float3(v.x() / by, v.y() / by, v.z() / by);
}

// v, divided by its largest component where its length lies outside [2^-60, 2^60]: there the squares that make
// the length underflow or overflow, and dividing by it would lose the direction. Every other vector, a zero one and
// one that is not finite keep their bits.
inline sycl::float3 with_length_near_1(const sycl::float3& v) {
  const float l = length(v);
  if (l >= 0x1p-60f && l <= 0x1p60f) return v;
  const float largest = sycl::fmax(sycl::fmax(std::fabs(v.x()), std::fabs(v.y())), std::fabs(v.z()));
  return largest > 0.0f && std::isfinite(largest) ? divided(v, largest) : v;
}

// v divided by its length, its direction kept whatever the size of its components.
inline sycl::float3 unit(const sycl::float3& v) {
  const sycl::float3 near_1 = with_length_near_1(v);
  return divided(near_1, length(near_1));
}

}  // namespace mesh_rasterizer

// Three-component vector arithmetic of the normal-map bake, each operation in one fixed order.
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

}  // namespace mesh_rasterizer

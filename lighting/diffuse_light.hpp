// The diffuse (cosine) term of the direct light per cell: the cell's normal against the light direction.
#pragma once

#include <cstdint>

#include <sycl/sycl.hpp>

#include "simd/loop_hints.hpp"

namespace lighting {

// The light direction as the caller gives it: its length scales the light, which has no upper clamp.
struct light_vector {
  float x;
  float y;
  float z;
};

// n . L when positive, else +0 (also for a NaN or negative-zero product).
[[gnu::always_inline]] inline float diffuse_light(const sycl::float3& n, const light_vector& light) {
  const float d = n.x() * light.x + n.y() * light.y + n.z() * light.z;
  return d > 0.0f ? d : 0.0f;
}

// The columns of one row, as one vector loop.
inline void diffuse_light_row(const sycl::float3* normals, float* diffuse, std::int64_t columns,
                              const light_vector& light) {
  SIMD_VECTORISED_LOOP
  for (std::int64_t c = 0; c < columns; ++c) diffuse[c] = diffuse_light(normals[c], light);
}

}  // namespace lighting

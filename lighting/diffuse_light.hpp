// The diffuse (cosine) term of the direct light per cell: the cell's normal against the light direction, and the
// row loops over a normal grid or straight over the heights.
#pragma once

#include <cstdint>

#include <sycl/sycl.hpp>

#include "parameters.hpp"
#include "simd/loop_hints.hpp"
#include "surface_normals.hpp"

namespace lighting {

// The light direction as the caller gives it: its length scales the light, which has no upper clamp.
struct light_vector {
  float x;
  float y;
  float z;
};

inline light_vector light_of(const Parameters& params) {
  return {params.light_direction[0], params.light_direction[1], params.light_direction[2]};
}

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

// Row r of a rows x columns height grid: each cell's normal worked out as the normal kernel does and used at once.
[[gnu::always_inline]] inline void diffuse_light_row(const float* heights, std::int64_t r, std::int64_t rows,
                                                     std::int64_t columns, const normal_factors& k,
                                                     const light_vector& light, float* diffuse) {
  surface_normal_row(
      heights, r, rows, columns, k,
      [ diffuse, &light ](std::int64_t c, const unit_normal& n) __attribute__((always_inline)) {
        diffuse[c] = diffuse_light(sycl::float3{n.x, n.y, n.z}, light);
      });
}

}  // namespace lighting

// Value noise: a smooth blend of hashed lattice values, which the rounded rocks use to displace their sample
// points.
#pragma once

#include <cmath>

#include "noise_arithmetic.hpp"

namespace debris {

inline constexpr float lattice_hash_scale = 0x1.a64c3p-4f;    // 0.1031, bits 0x3DD32618
inline constexpr float lattice_hash_offset = 0x1.0aa3d8p+5f;  // 33.33, bits 0x420551EC

// A value in [0, 1) for the lattice point (i, j), from fractional parts only; hash(0, 0) is exactly 0.
inline float lattice_hash(float i, float j) {
  using detail::fract;
  const float alpha = fract(lattice_hash_scale * i);
  const float beta = fract(lattice_hash_scale * j);
  const float d = alpha * (beta + lattice_hash_offset) + beta * (alpha + lattice_hash_offset) +
                  alpha * (alpha + lattice_hash_offset);
  return fract((alpha + beta + 2.0f * d) * (alpha + d));
}

// The noise at (x, y), in [-1, 1): the four surrounding lattice hashes blended with the quintic fade.
inline float value_noise(float x, float y) {
  using detail::fade;
  using detail::mix;
  const float i = std::floor(x), j = std::floor(y);
  const float fu = fade(x - i), fv = fade(y - j);
  const float lower = mix(lattice_hash(i, j), lattice_hash(i + 1.0f, j), fu);
  const float upper = mix(lattice_hash(i, j + 1.0f), lattice_hash(i + 1.0f, j + 1.0f), fu);
  return 2.0f * mix(lower, upper, fv) - 1.0f;
}

}  // namespace debris

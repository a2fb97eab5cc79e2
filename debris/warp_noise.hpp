// Warp noise: six octaves of classic Perlin gradient noise over a grid, each at twice the frequency of the one
// before and shifted by a seeded offset. The rock shapes read two such grids to roughen their profiles.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include <sycl/sycl.hpp>

#include "noise_arithmetic.hpp"
#include "seeds.hpp"

namespace debris {

// The extent of each of the module's two warp-noise grids.
inline constexpr std::size_t warp_noise_rows = 512;
inline constexpr std::size_t warp_noise_columns = 256;

// The seeds of the two grids, from the run's seed as the caller gave it (0 stays 0 here, unlike the batch seeds):
// the start states of slots 0 and 1, reduced to small offsets.
struct warp_seeds {
  std::uint32_t a;
  std::uint32_t b;
};

inline constexpr warp_seeds warp_noise_seeds(std::uint32_t seed) {
  return {fnv_word(slot_hash(0), seed) % 431u, fnv_word(slot_hash(1), seed) % 479u};
}

namespace detail {

// Reduction modulo 289 by a multiply with the float nearest 1/289, as the permutation polynomial needs it.
inline float mod289(float v) {
  constexpr float inverse_289 = 0x1.c5894ep-9f;  // bits 0x3B62C4A7
  return v - std::floor(v * inverse_289) * 289.0f;
}

// The permutation polynomial (34v + 10)v mod 289: products stay whole and below 2^24, so exact in floats.
inline float permute(float v) { return mod289((34.0f * v + 10.0f) * v); }

// The contribution of a lattice corner with hash h to the point at offset (dx, dy) from it: the dot product with
// the corner's gradient, scaled by a first-order approximation of the gradient's inverse length.
inline float corner_contribution(float h, float dx, float dy) {
  constexpr float inverse_41 = 0x1.8f9c18p-6f;  // bits 0x3CC7CE0C
  float gx = 2.0f * fract(h * inverse_41) - 1.0f;
  const float gy = std::fabs(gx) - 0.5f;
  gx = gx - std::floor(gx + 0.5f);
  const float inverse_length =
      static_cast<float>(1.79284291400159) - static_cast<float>(0.85373472095314) * (gx * gx + gy * gy);
  return gx * inverse_length * dx + gy * inverse_length * dy;
}

}  // namespace detail

// Classic Perlin noise at (x, y), in the mod-289 permutation-polynomial form, scaled by 2.3.
inline float perlin_noise(float x, float y) {
  using namespace detail;
  const float i0 = std::floor(x), j0 = std::floor(y);
  const float fx = x - i0, fy = y - j0;
  const float pi0 = permute(mod289(i0)), pi1 = permute(mod289(i0 + 1.0f));
  const float rj0 = mod289(j0), rj1 = mod289(j0 + 1.0f);
  const float c00 = corner_contribution(permute(pi0 + rj0), fx, fy);
  const float c10 = corner_contribution(permute(pi1 + rj0), fx - 1.0f, fy);
  const float c01 = corner_contribution(permute(pi0 + rj1), fx, fy - 1.0f);
  const float c11 = corner_contribution(permute(pi1 + rj1), fx - 1.0f, fy - 1.0f);
  const float u = fade(fx), v = fade(fy);
  constexpr float scale = 0x1.266666p+1f;  // 2.3, bits 0x40133333
  return scale * mix(mix(c00, c10, u), mix(c01, c11, u), v);
}

// Octave k of the cell (row, column): the noise at the cell shifted by k (seed + 7) columns and k (seed + 3) rows
// (wrapping as unsigned 32-bit values), sampled at base_frequency 2^k.
inline float warp_octave(float base_frequency, std::uint32_t seed, std::uint32_t row, std::uint32_t column,
                         std::uint32_t k) {
  const float frequency = base_frequency * static_cast<float>(1u << k);
  const float x = static_cast<float>(column + k * (seed + 7u));
  const float y = static_cast<float>(row + k * (seed + 3u));
  return perlin_noise(frequency * x, frequency * y);
}

// The warp noise of the cell (row, column) of a grid width columns wide: the base octave spans six lattice cells
// across the width; the two lowest octaves weigh 0.8 each, every further one half the one before.
inline float warp_noise_value(float width, std::uint32_t seed, std::uint32_t row, std::uint32_t column) {
  const float base_frequency = 6.0f / width;
  const auto octave = [&](std::uint32_t k) { return warp_octave(base_frequency, seed, row, column, k); };
  float sum = 0.8f * (octave(0) + octave(1));
  float amplitude = 0.4f;
  for (std::uint32_t k = 2; k < 6; ++k, amplitude *= 0.5f) sum += amplitude * octave(k);
  return sum;
}

// Submits the fill of every cell of grid with its warp noise for seed; nothing waits. The grid's earlier contents
// are discarded.
void generate_warpnoise(sycl::queue& queue, sycl::buffer<float, 2>& grid, std::uint32_t seed);

}  // namespace debris

// Which triangle wins a cell when several raise it: the highest height, and among equal heights the lowest
// triangle index, whatever order the work-items run in. A 64-bit key orders the candidates: the height's bits
// mapped so that unsigned order is float order above, the inverted triangle index below. Key 0 is no winner.
#pragma once

#include <bit>
#include <cstdint>

#include "kernels/kernel_random.hpp"

namespace mesh_rasterizer {

inline constexpr std::uint64_t no_winner = 0;

// Unsigned order of the result is the float order of h (-0 below +0); h is not NaN.
inline std::uint32_t ordered_bits(float h) {
  const std::uint32_t u = std::bit_cast<std::uint32_t>(h);
  return (u & 0x80000000u) != 0 ? ~u : u | 0x80000000u;
}

inline float height_of_ordered_bits(std::uint32_t ordered) {
  return std::bit_cast<float>((ordered & 0x80000000u) != 0 ? ordered & 0x7fffffffu : ~ordered);
}

// For a height above the lowest finite float, whose ordered bits are not 0, so no key is no_winner.
inline std::uint64_t winner_key(float h, std::uint32_t triangle) {
  return std::uint64_t{ordered_bits(h)} << 32 | ~triangle;
}

inline float winner_height(std::uint64_t key) { return height_of_ordered_bits(static_cast<std::uint32_t>(key >> 32)); }
inline std::uint32_t winner_triangle(std::uint64_t key) { return ~static_cast<std::uint32_t>(key); }

// The random id of triangle t: the first draw from its index.
inline float triangle_id(std::uint32_t t) {
  std::uint32_t state = kernel_random::start_state(t);
  return kernel_random::draw(state);
}

}  // namespace mesh_rasterizer

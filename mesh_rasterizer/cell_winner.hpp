// Which triangle a cell's values come from when several cover it, whatever order the work-items run in: 64-bit
// keys that the candidates combine atomically and that name the height and the triangle together. Where the
// highest surface wins: the highest height, and among equal heights the lowest triangle index; the height's bits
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

// Which triangle owns a cell where the renders store plainly: the lowest index among those covering it, so that
// all its values come from that one triangle. The index orders the key above, the height's bits ride below.
// No key reaches no_owner: its height bits would be a NaN.
inline constexpr std::uint64_t no_owner = ~std::uint64_t{0};

inline std::uint64_t owner_key(float h, std::uint32_t triangle) {
  return std::uint64_t{triangle} << 32 | std::bit_cast<std::uint32_t>(h);
}

inline float owner_height(std::uint64_t key) { return std::bit_cast<float>(static_cast<std::uint32_t>(key)); }
inline std::uint32_t owner_triangle(std::uint64_t key) { return static_cast<std::uint32_t>(key >> 32); }

// The random id of triangle t: the first draw from its index.
inline float triangle_id(std::uint32_t t) {
  std::uint32_t state = kernel_random::start_state(t);
  return kernel_random::draw(state);
}

}  // namespace mesh_rasterizer

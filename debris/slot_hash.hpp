// The FNV-1a hash of a particle slot's index and a seed, as two whole 32-bit words: the start state of a slot's
// draws, and what the warp-noise seeds are reduced from.
#pragma once

#include <cstdint>

namespace debris {

inline constexpr std::uint32_t fnv_offset_basis = 0x811C9DC5u;
inline constexpr std::uint32_t fnv_prime = 16777619u;

inline constexpr std::uint32_t slot_hash(std::uint32_t slot, std::uint32_t seed) {
  return (((fnv_offset_basis ^ slot) * fnv_prime) ^ seed) * fnv_prime;
}

}  // namespace debris

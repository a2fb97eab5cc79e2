// How the module derives its seeds: FNV-1a over whole 32-bit words mixes a slot index with a seed, and the
// 31-bit seeds of batches and rock shapes are the low bits of raw draws.
#pragma once

#include <cstdint>

namespace debris {

inline constexpr std::uint32_t fnv_offset_basis = 0x811C9DC5u;
inline constexpr std::uint32_t fnv_prime = 16777619u;

// The FNV-1a hash after one more whole word.
inline constexpr std::uint32_t fnv_word(std::uint32_t hash, std::uint32_t word) { return (hash ^ word) * fnv_prime; }

// The hash of a slot index: the first word of every placement start state.
inline constexpr std::uint32_t slot_hash(std::uint32_t slot) { return fnv_word(fnv_offset_basis, slot); }

inline constexpr std::uint32_t seed_of_draw(std::uint32_t raw) { return raw & 0x7FFFFFFFu; }

}  // namespace debris

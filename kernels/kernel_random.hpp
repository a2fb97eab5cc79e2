// The random numbers of kernels: a 32-bit xorshift generator whose draws lie in [0, 1].
#pragma once

#include <cstdint>

namespace kernel_random {

// A zero state would stay zero for ever, so it is replaced by this one.
inline constexpr std::uint32_t zero_state_replacement = 0xa2351342u;

inline std::uint32_t start_state(std::uint32_t seed_mix) { return seed_mix == 0 ? zero_state_replacement : seed_mix; }

// One xorshift step (13, 17, 5).
inline void advance(std::uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
}

// The draw of the state as it stands, as a 32-bit integer, for callers that need its bits.
inline std::uint32_t raw_value(std::uint32_t state) { return state * 625341313u - 1u; }

// A raw draw mapped into [0, 1]. Raw draws from 0xFFFFFF80 up round to 1.0.
inline float unit_value(std::uint32_t raw) { return static_cast<float>(raw) * 0x1p-32f; }

// The draw of the state as it stands, in [0, 1].
inline float value(std::uint32_t state) { return unit_value(raw_value(state)); }

// Advances the state by one step and returns the draw as a 32-bit integer.
inline std::uint32_t raw_draw(std::uint32_t& state) {
  advance(state);
  return raw_value(state);
}

// Advances the state by one step and returns the draw.
inline float draw(std::uint32_t& state) {
  advance(state);
  return value(state);
}

}  // namespace kernel_random

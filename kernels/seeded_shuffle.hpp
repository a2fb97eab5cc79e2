// A reproducible shuffle: MT19937 seeded with a 32-bit value, with an index rule of its own so that a seed gives
// the same order with every standard library.
#pragma once

#include <cstdint>
#include <random>
#include <span>
#include <utility>

// An index in [0, bound - 1]: draws until the quotient v / bound lies below the last whole block of the 32-bit
// range, so that every index is equally likely.
inline std::uint32_t uniform_index(std::mt19937& generator, std::uint32_t bound) {
  constexpr std::uint32_t largest = 0xFFFFFFFFu;
  const bool whole_blocks = largest % bound == bound - 1;
  for (;;) {
    const std::uint32_t v = static_cast<std::uint32_t>(generator());
    if (whole_blocks || v / bound < largest / bound) return v % bound;
  }
}

// Exchanges each entry t = 1, 2, ... with a uniformly drawn entry at an index <= t.
template <typename T>
void seeded_shuffle(std::span<T> items, std::uint32_t seed) {
  std::mt19937 generator(seed);
  for (std::size_t t = 1; t < items.size(); ++t) {
    const std::size_t k = uniform_index(generator, static_cast<std::uint32_t>(t + 1));
    if (k != t) std::swap(items[t], items[k]);
  }
}

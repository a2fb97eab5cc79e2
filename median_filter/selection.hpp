// Selecting three consecutive ranks of a small array of floats without NaN.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>

namespace median_filter::detail {

// Moves the k-th smallest of s[0, length) to position k, with no larger value before it and no smaller after.
inline void select_kth(float* s, std::uint32_t length, std::uint32_t k) {
  std::int64_t low = 0, high = static_cast<std::int64_t>(length) - 1;
  const std::int64_t target = k;
  while (low < high) {
    const float pivot = s[(low + high) / 2];
    std::int64_t i = low, j = high;
    while (i <= j) {
      while (s[i] < pivot) ++i;
      while (pivot < s[j]) --j;
      if (i <= j) std::swap(s[i++], s[j--]);
    }
    if (target <= j)
      high = j;
    else if (target >= i)
      low = i;
    else
      return;  // between j and i every value equals the pivot
  }
}

struct three_ranks {
  float below, middle, above;
};

// The values of ranks k, k + 1 and k + 2 of s[0, length), which it reorders; length must exceed k + 2.
inline three_ranks ranks_from(float* s, std::uint32_t length, std::uint32_t k) {
  select_kth(s, length, k);
  // Everything after rank k is at least as large: its two smallest are ranks k + 1 and k + 2.
  float middle = std::min(s[k + 1], s[k + 2]), above = std::max(s[k + 1], s[k + 2]);
  for (std::uint32_t i = k + 3; i < length; ++i) {
    if (s[i] < middle) {
      above = middle;
      middle = s[i];
    } else if (s[i] < above) {
      above = s[i];
    }
  }
  return {s[k], middle, above};
}

// The most candidates ranks_by_counting takes: two vectors of eight.
inline constexpr std::uint32_t counted_candidates = 16;

// The values of ranks k, k + 1 and k + 2 of s[0, length), found by counting each value's rank (equal values
// ranked by position) in vector lanes, without data-dependent branches. s holds counted_candidates entries, those
// from length on +inf, and no value of s[0, length) may be +inf; k + 2 < length.
inline three_ranks ranks_by_counting(const float* s, std::uint32_t length, std::uint32_t k) {
  using floats = float __attribute__((ext_vector_type(8)));
  using ints = std::int32_t __attribute__((ext_vector_type(8)));
  floats low, high;
  __builtin_memcpy(&low, s, sizeof(floats));
  __builtin_memcpy(&high, s + 8, sizeof(floats));
  const ints low_index = {0, 1, 2, 3, 4, 5, 6, 7}, high_index = low_index + 8;
  // A comparison gives -1 where it holds, so subtracting counts.
  ints low_rank = 0, high_rank = 0;
  for (std::uint32_t j = 0; j < length; ++j) {
    const floats v = s[j];
    const ints position = static_cast<std::int32_t>(j);
    low_rank -= (v < low) | ((v == low) & (position < low_index));
    high_rank -= (v < high) | ((v == high) & (position < high_index));
  }
  // The real values take the ranks 0 .. length - 1 once each; the +inf entries all rank length.
  float sorted[counted_candidates];
  for (int i = 0; i < 8; ++i) {
    sorted[low_rank[i]] = low[i];
    sorted[high_rank[i]] = high[i];
  }
  return {sorted[k], sorted[k + 1], sorted[k + 2]};
}

}  // namespace median_filter::detail

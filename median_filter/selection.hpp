// Selecting three consecutive ranks of a small array of floats without NaN.
#pragma once

#include <algorithm>
#include <bit>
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

}  // namespace median_filter::detail

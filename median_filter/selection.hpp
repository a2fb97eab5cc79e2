// Selecting three consecutive ranks of a small array of floats without NaN.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>

#include "simd/lane_vectors.hpp"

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

// Sorts the 8 x Vectors values of v (element i in lane i % 8 of vector i / 8) ascending with the bitonic network:
// a fixed sequence of lane-wise minima and maxima, without branches. Values must not be NaN.
template <int Vectors>
inline void bitonic_sort(simd::float8 (&v)[Vectors]) {
  using simd::float8;
  using ints = std::int32_t __attribute__((ext_vector_type(8)));
  constexpr int length = 8 * Vectors;
  static_assert(length >= 8 && (length & (length - 1)) == 0);
  // One compare-exchange step: element i meets element i ^ J and keeps the smaller one where its block of K runs
  // ascending and it is the lower of the two, or neither.
  const auto step = [&v]<int K, int J>() {
    if constexpr (J >= 8) {
      for (int a = 0; a < Vectors; ++a) {
        const int b = a ^ (J / 8);
        if (b < a) continue;
        const float8 low = v[a] < v[b] ? v[a] : v[b], high = v[a] < v[b] ? v[b] : v[a];
        const bool ascending = ((8 * a) & K) == 0;
        v[a] = ascending ? low : high;
        v[b] = ascending ? high : low;
      }
    } else {
      const ints lane = {0, 1, 2, 3, 4, 5, 6, 7};
      for (int a = 0; a < Vectors; ++a) {
        const float8 partner =
            __builtin_shufflevector(v[a], v[a], 0 ^ J, 1 ^ J, 2 ^ J, 3 ^ J, 4 ^ J, 5 ^ J, 6 ^ J, 7 ^ J);
        const float8 low = v[a] < partner ? v[a] : partner, high = v[a] < partner ? partner : v[a];
        const ints ascending = ((8 * a + lane) & K) == 0, lower = (lane & J) == 0;
        v[a] = ascending == lower ? low : high;
      }
    }
  };
  // Merging blocks of K: steps at distances K / 2, K / 4, ..., 1; the sort merges blocks of 2, 4, ..., length.
  const auto merge = [&step]<int K>() {
    [&step]<int... S>(std::integer_sequence<int, S...>) {
      (step.template operator()<K, (K >> (S + 1))>(), ...);
    }(std::make_integer_sequence<int, std::countr_zero(static_cast<unsigned>(K))>{});
  };
  [&merge]<int... S>(std::integer_sequence<int, S...>) {
    (merge.template operator()<(2 << S)>(), ...);
  }(std::make_integer_sequence<int, std::countr_zero(static_cast<unsigned>(length))>{});
}

// The values of ranks k, k + 1 and k + 2 of s[0, 8 x Vectors), which holds no NaN, by sorting it whole.
template <int Vectors>
inline three_ranks ranks_by_sorting(const float* s, std::uint32_t k) {
  simd::float8 v[Vectors];
  for (int a = 0; a < Vectors; ++a) v[a] = simd::load8(s + 8 * a);
  bitonic_sort(v);
  float sorted[8 * Vectors];
  for (int a = 0; a < Vectors; ++a) simd::store8(sorted + 8 * a, v[a]);
  return {sorted[k], sorted[k + 1], sorted[k + 2]};
}

}  // namespace median_filter::detail

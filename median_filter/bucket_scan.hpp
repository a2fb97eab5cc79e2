// Testing one window row of bucket ids against a range of buckets, and gathering the row's values that hit: 32 ids
// or 8 values at once where the CPU allows it.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#if defined(__AVX2__) && !defined(__SYCL_DEVICE_ONLY__)
#include <immintrin.h>
#endif

namespace median_filter::detail {

// The number of bucket ids read per row test (only the first 17 count).
inline constexpr int row_test_length = 32;

// Whether the bucket id lies in first .. first + span (wrapping like the ids).
inline bool bucket_in_range(std::uint8_t id, std::uint8_t first, std::uint8_t span) {
  return static_cast<std::uint8_t>(id - first) <= span;
}

// Bit j set when row[j] lies in first .. first + span, for j in 0 .. 16; higher bits are unspecified. Reads
// row_test_length ids.
inline std::uint32_t buckets_in_range(const std::uint8_t* row, std::uint8_t first, std::uint8_t span) {
#if defined(__AVX2__) && !defined(__SYCL_DEVICE_ONLY__)
  const __m256i ids = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row));
  const __m256i offset = _mm256_sub_epi8(ids, _mm256_set1_epi8(static_cast<char>(first)));
  const __m256i inside = _mm256_cmpeq_epi8(_mm256_min_epu8(offset, _mm256_set1_epi8(static_cast<char>(span))), offset);
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(inside));
#else
  std::uint32_t hits = 0;
  for (int j = 0; j < 17; ++j) hits |= static_cast<std::uint32_t>(bucket_in_range(row[j], first, span)) << j;
  return hits;
#endif
}

#if defined(__AVX2__) && !defined(__SYCL_DEVICE_ONLY__)
// For each byte of hit bits, the positions of its set bits packed at three bits each, lowest first.
inline constexpr auto packed_positions = [] {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t bits = 0; bits < 256; ++bits) {
    std::uint32_t packed = 0, count = 0;
    for (std::uint32_t j = 0; j < 8; ++j)
      if ((bits >> j) & 1) packed |= j << (3 * count++);
    table[bits] = packed;
  }
  return table;
}();
#endif

// Appends row[j] to out for each bit j (0 .. 16) of hits, in order, and returns how many it appended. Writes up
// to eight entries past them.
inline std::uint32_t append_hits(const float* row, std::uint32_t hits, float* out) {
#if defined(__AVX2__) && !defined(__SYCL_DEVICE_ONLY__)
  const __m256i shifts = _mm256_setr_epi32(0, 3, 6, 9, 12, 15, 18, 21);
  std::uint32_t count = 0;
  for (int half = 0; half < 2; ++half) {
    const std::uint32_t bits = (hits >> (8 * half)) & 0xFF;
    const __m256i order = _mm256_srlv_epi32(_mm256_set1_epi32(static_cast<int>(packed_positions[bits])), shifts);
    const __m256 values = _mm256_loadu_ps(row + 8 * half);
    _mm256_storeu_ps(out + count, _mm256_permutevar8x32_ps(values, order));
    count += static_cast<std::uint32_t>(std::popcount(bits));
  }
  out[count] = row[16];
  return count + ((hits >> 16) & 1);
#else
  std::uint32_t count = 0;
  for (; hits != 0; hits &= hits - 1) out[count++] = row[std::countr_zero(hits)];
  return count;
#endif
}

}  // namespace median_filter::detail

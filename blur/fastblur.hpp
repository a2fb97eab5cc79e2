// One half of a separable box blur with a fractional radius: every row of a square grid filtered by a running
// sum, written in row order or transposed (so that a second pass filters the former columns).
#pragma once

#include <algorithm>
#include <cstdint>

#include <sycl/sycl.hpp>

#include "simd/lane_vectors.hpp"

namespace blur::detail {

using namespace simd;

// The values every row's filter needs: the box of radius R = r + f covers cells i - r .. i + r with weight 1 and
// the two cells beyond with weight f, divided by 2R + 1.
struct box {
  std::int32_t n;
  std::int32_t r;
  float radius;
  float f;
  float one_minus_f;
  float inv;
};

// Positions are filtered in blocks of whole cache lines of a row: sixteen, as two sets of eight columns.
inline constexpr int block_eights = 2;
inline constexpr int block_positions = 8 * block_eights;

// The middle positions begin .. end (every read inside the row, begin past the first of them, at least one block)
// of eight rows, in blocks: each row is one element of a vector, its cells turned into columns by 8 x 8
// transposes. Carries the running sums in val and prev and returns the first position not done.
// write_block(i0, columns) stores positions i0 .. i0 + block_positions - 1, columns[e][m] holding position
// i0 + 8e + m of every row.
template <typename WriteBlock>
inline std::int64_t fastblur_middle_blocks(const float* const (&s)[8], const box& b, std::int64_t begin,
                                           std::int64_t end, float (&val)[8], float (&prev)[8],
                                           const WriteBlock& write_block) {
  const std::int64_t r = b.r;
  const float8 f = b.f, one_minus_f = b.one_minus_f, inv = b.inv;
  float8 v = load8(val), p = load8(prev);
  // The column before the leaving ones.
  float8 before;
  for (int k = 0; k < 8; ++k) before[k] = s[k][begin - r - 2];
  std::int64_t i0 = begin;
  for (; i0 + block_positions <= end; i0 += block_positions) {
    float8 out[block_eights][8];
    for (int e = 0; e < block_eights; ++e) {
      float8 entering[8], leaving[8];
      load_columns(s, i0 + 8 * e + r + 1, entering);
      load_columns(s, i0 + 8 * e - r - 1, leaving);
      for (int m = 0; m < 8; ++m) {
        const float8 leaving_prev = m == 0 ? before : leaving[m - 1];
        v = fma(f, entering[m] - leaving_prev, fma(one_minus_f, p - leaving[m], v));
        out[e][m] = v * inv;
        p = entering[m];
      }
      before = leaving[7];
    }
    write_block(i0, out);
  }
  store8(val, v);
  store8(prev, p);
  return i0;
}

// Filters rows first_row .. first_row + Lanes - 1 of src side by side (one lane per row). Reads past a row's ends
// take its end cells. write(lane, i, value) stores position i of the lane's row; with eight lanes most positions
// go through write_block instead (see fastblur_middle_blocks), in blocks aligned by line_phase (0 .. 15).
template <int Lanes, typename Write, typename WriteBlock>
inline void fastblur_rows(const float* src, std::int64_t first_row, const box& b, const Write& write,
                          const WriteBlock& write_block, std::int64_t line_phase) {
  const std::int64_t n = b.n;
  const float* s[Lanes];
  float s0[Lanes], val[Lanes], prev[Lanes];
  for (int k = 0; k < Lanes; ++k) {
    s[k] = src + (first_row + k) * n;
    s0[k] = s[k][0];
    // The box sum of position -1.
    val[k] = sycl::fma(b.radius, s0[k], s0[k]);
  }
  const auto at = [n](const float* row, std::int64_t j) { return row[std::clamp<std::int64_t>(j, 0, n - 1)]; };
  for (std::int32_t j = 0; j < b.r; ++j)
    for (int k = 0; k < Lanes; ++k) val[k] += at(s[k], j);
  for (int k = 0; k < Lanes; ++k) {
    prev[k] = at(s[k], b.r);
    val[k] = sycl::fma(b.f, prev[k], val[k]);
  }
  const std::int64_t r = b.r;
  // The cells leaving the box are all the first cell.
  const std::int64_t first_end = std::min(r + 1, n);
  for (std::int64_t i = 0; i < first_end; ++i)
    for (int k = 0; k < Lanes; ++k) {
      const float next = at(s[k], i + r + 1);
      val[k] = sycl::fma(b.f, next, sycl::fma(b.one_minus_f, prev[k], val[k] - s0[k]));
      write(k, i, val[k] * b.inv);
      prev[k] = next;
    }
  // Every cell read lies inside the row (but the one before the first box, at i = r + 1).
  const std::int64_t middle_end = std::max(first_end, n - r - 1);
  const auto middle_steps = [&](std::int64_t begin, std::int64_t end) {
    for (std::int64_t i = begin; i < end; ++i) {
      const std::int64_t left_prev = std::max<std::int64_t>(i - r - 2, 0);
      for (int k = 0; k < Lanes; ++k) {
        const float next = s[k][i + r + 1];
        val[k] = sycl::fma(b.f, next - s[k][left_prev], sycl::fma(b.one_minus_f, prev[k] - s[k][i - r - 1], val[k]));
        write(k, i, val[k] * b.inv);
        prev[k] = next;
      }
    }
  };
  std::int64_t middle = first_end;
  if constexpr (Lanes == 8) {
    // Blocks start where position + line_phase is a multiple of block_positions (a cache line boundary of the
    // destination), so that each block writes whole lines.
    middle = std::min(middle_end, (first_end + line_phase + block_positions) / block_positions * block_positions -
                                      line_phase);
    middle_steps(first_end, middle);
    if (middle + block_positions <= middle_end)
      middle = fastblur_middle_blocks(s, b, middle, middle_end, val, prev, write_block);
  }
  middle_steps(middle, middle_end);
  for (std::int64_t i = middle_end; i < n; ++i)
    for (int k = 0; k < Lanes; ++k) {
      const float next = at(s[k], i + r + 1);
      val[k] = sycl::fma(b.f, next - at(s[k], i - r - 2), sycl::fma(b.one_minus_f, prev[k] - s[k][i - r - 1], val[k]));
      write(k, i, val[k] * b.inv);
      prev[k] = next;
    }
}

// Blurs every row of the n x n grid src into dst (row order when RowOrder, else transposed). Submits one kernel
// and returns without waiting; src and dst must not overlap.
template <bool Clamped, bool RowOrder>
void fastblur_half_pass(sycl::queue& queue, float* src, float* dst, std::int32_t n, float radius) {
  static_assert(Clamped, "rows are always read with their ends repeated");
  if (n <= 0) return;
  const float f = radius - sycl::trunc(radius);
  const box b{n, static_cast<std::int32_t>(radius), radius, f, 1.0f - f, 1.0f / sycl::fma(radius, 2.0f, 1.0f)};
  // Eight rows side by side fill one vector. More rows at once would add read and write streams that all fall
  // into the same cache sets (rows a power-of-two stride apart).
  constexpr int lanes = 8;
  const float* in = src;
  const std::int64_t blocks = (static_cast<std::int64_t>(n) + lanes - 1) / lanes;
  queue.parallel_for(sycl::range<1>(static_cast<std::size_t>(blocks)), [=](sycl::id<1> item) {
    const std::int64_t first_row = static_cast<std::int64_t>(item[0]) * lanes;
    const std::int64_t stride = b.n;
    const auto write = [&](int lane, std::int64_t i, float v) {
      if constexpr (RowOrder)
        dst[(first_row + lane) * stride + i] = v;
      else
        dst[i * stride + first_row + lane] = v;
    };
    const auto write_block = [&](std::int64_t i0, float8(&columns)[block_eights][8]) {
      for (int e = 0; e < block_eights; ++e) {
        const std::int64_t first_position = i0 + 8 * e;
        if constexpr (RowOrder)
          store_columns_as_rows(dst + first_row * stride + first_position, stride, columns[e]);
        else
          for (int m = 0; m < 8; ++m) store8(dst + (first_position + m) * stride + first_row, columns[e][m]);
      }
    };
    if (first_row + lanes <= stride) {
      // In row order a block's cache lines follow from where the first row's result starts.
      const auto first_float = reinterpret_cast<std::uintptr_t>(dst + first_row * stride) / sizeof(float);
      const std::int64_t line_phase = RowOrder ? static_cast<std::int64_t>(first_float % block_positions) : 0;
      fastblur_rows<lanes>(in, first_row, b, write, write_block, line_phase);
    } else {
      for (std::int64_t row = first_row; row < stride; ++row)
        fastblur_rows<1>(
            in, row, b, [&](int, std::int64_t i, float v) { write(static_cast<int>(row - first_row), i, v); },
            write_block, 0);
    }
  });
}

}  // namespace blur::detail

// One half of a separable box blur with a fractional radius: every row of a square grid filtered by a running
// sum, written in row order or transposed (so that a second pass filters the former columns).
#pragma once

#include <algorithm>
#include <cstdint>

#include <sycl/sycl.hpp>

namespace blur::detail {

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

// Filters rows first_row .. first_row + Lanes - 1 of src side by side (one lane per row, so that the arithmetic
// runs in vector lanes and a transposed result is stored as whole vectors). Reads past a row's ends take its end
// cells. write(lane, i, value) stores position i of the lane's row.
template <int Lanes, typename Write>
inline void fastblur_rows(const float* src, std::int64_t first_row, const box& b, const Write& write) {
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
  for (std::int64_t i = first_end; i < middle_end; ++i) {
    const std::int64_t left_prev = std::max<std::int64_t>(i - r - 2, 0);
    for (int k = 0; k < Lanes; ++k) {
      const float next = s[k][i + r + 1];
      val[k] = sycl::fma(b.f, next - s[k][left_prev], sycl::fma(b.one_minus_f, prev[k] - s[k][i - r - 1], val[k]));
      write(k, i, val[k] * b.inv);
      prev[k] = next;
    }
  }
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
  // Rows a power-of-two stride apart fall into one cache set column by column: four rows side by side keep
  // their three read streams within the set's ways, eight or more thrash it.
  constexpr int lanes = 4;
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
    if (first_row + lanes <= stride) {
      fastblur_rows<lanes>(in, first_row, b, write);
    } else {
      for (std::int64_t row = first_row; row < stride; ++row)
        fastblur_rows<1>(in, row, b, [&](int, std::int64_t i, float v) { write(static_cast<int>(row - first_row), i, v); });
    }
  });
}

}  // namespace blur::detail

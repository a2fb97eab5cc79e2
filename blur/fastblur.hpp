// One half of a separable box blur with a fractional radius: every row of a square grid filtered by a running
// sum, written in row order or transposed (so that a second pass filters the former columns).
#pragma once

#include <algorithm>
#include <cstdint>

#include <sycl/sycl.hpp>

#include "kernels/prefetch.hpp"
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
// of 8 x Groups rows, in blocks: each row is one element of a vector, its cells turned into columns by 8 x 8
// transposes; the groups' running sums are independent chains, interleaved. Carries the running sums in val and
// prev and returns the first position not done. write_block(i0, columns) stores positions i0 .. i0 +
// block_positions - 1, columns[g][e][m] holding position i0 + 8e + m of the rows of group g.
template <int Groups, bool WholeRadius, typename WriteBlock>
inline std::int64_t fastblur_middle_blocks(const float* const (&s)[8 * Groups], const box& b, std::int64_t begin,
                                           std::int64_t end, float (&val)[8 * Groups], float (&prev)[8 * Groups],
                                           const WriteBlock& write_block) {
  const std::int64_t r = b.r;
  const float8 f = b.f, one_minus_f = b.one_minus_f, inv = b.inv;
  float8 v[Groups], p[Groups], before[Groups];
  for (int g = 0; g < Groups; ++g) {
    v[g] = load8(val + 8 * g);
    p[g] = load8(prev + 8 * g);
    // The column before the leaving ones.
    for (int k = 0; k < 8; ++k) before[g][k] = s[8 * g + k][begin - r - 2];
  }
  std::int64_t i0 = begin;
  for (; i0 + block_positions <= end; i0 += block_positions) {
    float8 out[Groups][block_eights][8];
    for (int e = 0; e < block_eights; ++e) {
      float8 entering[Groups][8], leaving[Groups][8];
      for (int g = 0; g < Groups; ++g) {
        load_columns(s + 8 * g, i0 + 8 * e + r + 1, entering[g]);
        load_columns(s + 8 * g, i0 + 8 * e - r - 1, leaving[g]);
      }
      for (int m = 0; m < 8; ++m)
        for (int g = 0; g < Groups; ++g) {
          const float8 leaving_prev = m == 0 ? before[g] : leaving[g][m - 1];
          if constexpr (WholeRadius)
            v[g] += (p[g] - leaving[g][m]) + 0.0f * (entering[g][m] - leaving_prev);
          else
            v[g] = fma(f, entering[g][m] - leaving_prev, fma(one_minus_f, p[g] - leaving[g][m], v[g]));
          out[g][e][m] = v[g] * inv;
          p[g] = entering[g][m];
        }
      for (int g = 0; g < Groups; ++g) before[g] = leaving[g][7];
    }
    write_block(i0, out);
  }
  for (int g = 0; g < Groups; ++g) {
    store8(val + 8 * g, v[g]);
    store8(prev + 8 * g, p[g]);
  }
  return i0;
}

// Rows first_row .. first_row + Lanes - 1 of src, filtered side by side (one lane per row) from position 0 on,
// as far as each call to advance asks. Reads past a row's ends take its end cells.
template <int Lanes>
class row_filter {
 public:
  row_filter() = default;

  row_filter(const float* src, std::int64_t first_row, const box& b) : b_(b) {
    const std::int64_t n = b.n, r = b.r;
    for (int k = 0; k < Lanes; ++k) {
      s_[k] = src + (first_row + k) * n;
      s0_[k] = s_[k][0];
      // The box sum of position -1.
      val_[k] = sycl::fma(b.radius, s0_[k], s0_[k]);
    }
    for (std::int64_t j = 0; j < r; ++j)
      for (int k = 0; k < Lanes; ++k) val_[k] += at(k, j);
    for (int k = 0; k < Lanes; ++k) {
      prev_[k] = at(k, r);
      val_[k] = sycl::fma(b.f, prev_[k], val_[k]);
    }
    // Until first_end the cells leaving the box are all the first cell; from middle_end on the entering ones
    // are all the last.
    first_end_ = std::min(r + 1, n);
    middle_end_ = std::max(first_end_, n - r - 1);
  }

  // Filters the positions up to end - 1. write(lane, i, value) stores position i of the lane's row; with eight
  // lanes most positions go through write_block instead (see fastblur_middle_blocks), in blocks aligned by
  // line_phase (0 .. 15).
  template <typename Write, typename WriteBlock>
  void advance(std::int64_t end, const Write& write, const WriteBlock& write_block, std::int64_t line_phase) {
    const std::int64_t r = b_.r;
    for (; next_ < std::min(end, first_end_); ++next_)
      for (int k = 0; k < Lanes; ++k) {
        const float entering = at(k, next_ + r + 1);
        val_[k] = sycl::fma(b_.f, entering, sycl::fma(b_.one_minus_f, prev_[k], val_[k] - s0_[k]));
        write(k, next_, val_[k] * b_.inv);
        prev_[k] = entering;
      }
    const std::int64_t middle_stop = std::min(end, middle_end_);
    if constexpr (Lanes % 8 == 0) {
      // Blocks start where position + line_phase is a multiple of block_positions (a cache line boundary of the
      // destination), so that each block writes whole lines, and past r + 1, where the block reads begin.
      const std::int64_t first_block =
          (std::max(next_, r + 2) + line_phase + block_positions - 1) / block_positions * block_positions - line_phase;
      if (first_block + block_positions <= middle_stop) {
        middle_steps(first_block, write);
        // With a whole radius (f = 0) a step's two fused operations, fma(0, a, fma(1, b, v)), come to
        // v + (b + 0 a) exactly, signed zeros and NaNs included: the running sum then waits on one addition
        // per position instead of two.
        next_ = b_.f == 0.0f
                    ? fastblur_middle_blocks<Lanes / 8, true>(s_, b_, next_, middle_stop, val_, prev_, write_block)
                    : fastblur_middle_blocks<Lanes / 8, false>(s_, b_, next_, middle_stop, val_, prev_, write_block);
      }
    }
    middle_steps(middle_stop, write);
    for (; next_ < end; ++next_)
      for (int k = 0; k < Lanes; ++k) {
        const float entering = at(k, next_ + r + 1);
        val_[k] = sycl::fma(b_.f, entering - at(k, next_ - r - 2),
                            sycl::fma(b_.one_minus_f, prev_[k] - s_[k][next_ - r - 1], val_[k]));
        write(k, next_, val_[k] * b_.inv);
        prev_[k] = entering;
      }
  }

 private:
  float at(int lane, std::int64_t j) const { return s_[lane][std::clamp<std::int64_t>(j, 0, b_.n - 1)]; }

  // Positions up to end - 1 whose reads lie inside the row (but the one before the first box, at r + 1).
  template <typename Write>
  void middle_steps(std::int64_t end, const Write& write) {
    const std::int64_t r = b_.r;
    for (; next_ < end; ++next_) {
      const std::int64_t left_prev = std::max<std::int64_t>(next_ - r - 2, 0);
      for (int k = 0; k < Lanes; ++k) {
        const float entering = s_[k][next_ + r + 1];
        val_[k] = sycl::fma(b_.f, entering - s_[k][left_prev],
                            sycl::fma(b_.one_minus_f, prev_[k] - s_[k][next_ - r - 1], val_[k]));
        write(k, next_, val_[k] * b_.inv);
        prev_[k] = entering;
      }
    }
  }

  box b_{};
  const float* s_[Lanes] = {};
  float s0_[Lanes] = {}, val_[Lanes] = {}, prev_[Lanes] = {};
  std::int64_t first_end_ = 0, middle_end_ = 0, next_ = 0;
};

// Blurs every row of the n x n grid src into dst (row order when RowOrder, else transposed). Submits one kernel
// and returns without waiting; src and dst must not overlap.
template <bool Clamped, bool RowOrder>
void fastblur_half_pass(sycl::queue& queue, float* src, float* dst, std::int32_t n, float radius) {
  static_assert(Clamped, "rows are always read with their ends repeated");
  if (n <= 0) return;
  const float f = radius - sycl::trunc(radius);
  const box b{n, static_cast<std::int32_t>(radius), radius, f, 1.0f - f, 1.0f / sycl::fma(radius, 2.0f, 1.0f)};
  // In row order eight rows side by side fill one vector; more rows at once would add read and write streams
  // that all fall into the same cache sets (rows a power-of-two stride apart). Transposed, sixteen rows make
  // each position's results one whole cache line, and a work-item filters a band of rows a short stretch of
  // positions at a time, fetching the next stretch's lines ahead: the destination lines lie a row apart, where
  // the hardware's prefetching does not look.
  constexpr int lanes = RowOrder ? 8 : 16;
  constexpr std::int64_t band_rows = RowOrder ? lanes : 64, groups = band_rows / lanes;
  const std::int64_t stretch = RowOrder ? n : 32;
  const float* in = src;
  const std::int64_t bands = (static_cast<std::int64_t>(n) + band_rows - 1) / band_rows;
  queue.parallel_for(sycl::range<1>(static_cast<std::size_t>(bands)), [=](sycl::id<1> item) {
    const std::int64_t stride = b.n, band_first = static_cast<std::int64_t>(item[0]) * band_rows;
    const std::int64_t rows = std::min(band_rows, stride - band_first), full_groups = rows / lanes;
    const std::int64_t tail_first = band_first + lanes * full_groups;
    const auto write_to = [dst, stride](std::int64_t row, std::int64_t i, float v) {
      if constexpr (RowOrder)
        dst[row * stride + i] = v;
      else
        dst[i * stride + row] = v;
    };
    // Rows in vector lanes, the rows beyond the last whole group one by one.
    row_filter<lanes> grouped[groups];
    row_filter<1> single[lanes - 1];
    for (std::int64_t g = 0; g < full_groups; ++g) grouped[g] = row_filter<lanes>(in, band_first + lanes * g, b);
    for (std::int64_t row = tail_first; row < band_first + rows; ++row)
      single[row - tail_first] = row_filter<1>(in, row, b);
    for (std::int64_t end = std::min(stretch, stride);; end = std::min(end + stretch, stride)) {
      if constexpr (!RowOrder) {
        const std::int64_t next_end = std::min(end + stretch, stride);
        for (std::int64_t i = end; i < next_end; ++i)
          for (std::int64_t row = band_first; row < band_first + rows; row += block_positions)
            kernels::prefetch_for_write(dst + i * stride + row);
        const std::int64_t read_from = std::min(end + b.r + 1, stride), read_to = std::min(next_end + b.r + 1, stride);
        for (std::int64_t row = band_first; row < band_first + rows; ++row)
          for (std::int64_t i = read_from / block_positions * block_positions; i < read_to; i += block_positions)
            kernels::prefetch(in + row * stride + i);
      }
      for (std::int64_t g = 0; g < full_groups; ++g) {
        const std::int64_t first_row = band_first + lanes * g;
        const auto write = [&](int lane, std::int64_t i, float v) { write_to(first_row + lane, i, v); };
        const auto write_block = [&](std::int64_t i0, float8(&columns)[lanes / 8][block_eights][8]) {
          for (int e = 0; e < block_eights; ++e) {
            const std::int64_t first_position = i0 + 8 * e;
            if constexpr (RowOrder)
              for (int h = 0; h < lanes / 8; ++h)
                store_columns_as_rows(dst + (first_row + 8 * h) * stride + first_position, stride, columns[h][e]);
            else
              for (int m = 0; m < 8; ++m)
                for (int h = 0; h < lanes / 8; ++h)
                  store8(dst + (first_position + m) * stride + first_row + 8 * h, columns[h][e][m]);
          }
        };
        // In row order a block's cache lines follow from where the first row's result starts.
        const auto first_float = reinterpret_cast<std::uintptr_t>(dst + first_row * stride) / sizeof(float);
        const std::int64_t line_phase = RowOrder ? static_cast<std::int64_t>(first_float % block_positions) : 0;
        grouped[g].advance(end, write, write_block, line_phase);
      }
      for (std::int64_t row = tail_first; row < band_first + rows; ++row) {
        const auto write = [&](int, std::int64_t i, float v) { write_to(row, i, v); };
        single[row - tail_first].advance(
            end, write, [](std::int64_t, auto&) {}, 0);
      }
      if (end == stride) break;
    }
  });
}

}  // namespace blur::detail

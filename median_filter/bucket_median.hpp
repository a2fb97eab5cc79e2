// The median pass by value buckets: the grid's values are split into 256 buckets of about equal population, so
// that a window's middle values are found from running bucket counts and a handful of candidates, instead of
// sorting the window. It gives the sorting network's bits whenever selection by value does: no NaN, zeros of
// one sign only, and every value below the padding.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <sycl/sycl.hpp>

#include "bucket_scan.hpp"
#include "selection.hpp"

namespace median_filter::detail {

inline constexpr int bucket_count = 256;
using bucket_bounds = std::array<std::uint32_t, bucket_count - 1>;

// An unsigned key in the order of the floats (for values that are not NaN).
inline std::uint32_t ordered_key(float value) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
}

// For each of Count values, the number of bounds not above its key: buckets follow the order of the values.
// Binary searches without branches (they read at most bounds[254]), as neighbouring values of noisy grids fall
// anywhere; several at once overlap their loads.
template <int Count>
inline void buckets_of(const float* values, const bucket_bounds& bounds, std::uint8_t* ids) {
  std::uint32_t key[Count], low[Count] = {};
  for (int c = 0; c < Count; ++c) key[c] = ordered_key(values[c]);
  for (std::uint32_t step = 128; step > 0; step >>= 1)
    for (int c = 0; c < Count; ++c) low[c] += bounds[low[c] + step - 1] <= key[c] ? step : 0;
  for (int c = 0; c < Count; ++c) ids[c] = static_cast<std::uint8_t>(low[c]);
}

// The most candidates ranks_of_few takes.
inline constexpr std::uint32_t sorted_candidates = 128;

// Up to this many candidates, a window row rarely holds more than two of them.
inline constexpr std::int32_t few_candidates = 16;

// The values of ranks k, k + 1 and k + 2 of the length candidates in s (room for sorted_candidates, no NaN, no
// +inf), by the cheapest branch-free way for their number: +inf fills the rest of the vectors, ranked last.
inline three_ranks ranks_of_few(float* s, std::uint32_t length, std::uint32_t k) {
  const std::uint32_t padded = std::max(8u, std::bit_ceil(length));
  std::fill(s + length, s + padded, std::numeric_limits<float>::infinity());
  switch (padded) {
    case 8: return ranks_by_sorting<1>(s, k);
    case 16: return ranks_by_sorting<2>(s, k);
    case 32: return ranks_by_sorting<4>(s, k);
    case 64: return ranks_by_sorting<8>(s, k);
    default: return ranks_by_sorting<16>(s, k);
  }
}

// Whether the grid allows selection by value: no NaN, not both zeros, nothing at or above the padding.
inline bool selection_by_value_exact(sycl::queue& queue, sycl::buffer<float, 2>& grid, float padding) {
  int nan = 0, positive_zero = 0, negative_zero = 0, beyond = 0;
  {
    const sycl::range<1> one(1);
    sycl::buffer<int, 1> counts_nan(&nan, one), counts_pz(&positive_zero, one), counts_nz(&negative_zero, one),
        counts_beyond(&beyond, one);
    queue.submit([&](sycl::handler& cgh) {
      const sycl::accessor in{grid, cgh, sycl::read_only};
      cgh.parallel_for(grid.get_range(), sycl::reduction(counts_nan, cgh, sycl::plus<int>()),
                       sycl::reduction(counts_pz, cgh, sycl::plus<int>()),
                       sycl::reduction(counts_nz, cgh, sycl::plus<int>()),
                       sycl::reduction(counts_beyond, cgh, sycl::plus<int>()),
                       [=](sycl::id<2> cell, auto& n, auto& pz, auto& nz, auto& b) {
                         const float v = in[cell];
                         n += v != v ? 1 : 0;
                         pz += v == 0.0f && !std::signbit(v) ? 1 : 0;
                         nz += v == 0.0f && std::signbit(v) ? 1 : 0;
                         b += v >= padding ? 1 : 0;
                       });
    });
  }
  return nan == 0 && !(positive_zero > 0 && negative_zero > 0) && beyond == 0;
}

// Bounds at equal steps through a sorted sample of the grid's values.
inline bucket_bounds sample_bounds(sycl::buffer<float, 2>& grid) {
  const sycl::host_accessor values(grid, sycl::read_only);
  const std::size_t cells = grid.size();
  const std::size_t stride = std::max<std::size_t>(1, cells / 16384);
  std::vector<std::uint32_t> sample;
  sample.reserve(cells / stride + 1);
  for (std::size_t i = 0; i < cells; i += stride) sample.push_back(ordered_key(values.get_pointer()[i]));
  std::sort(sample.begin(), sample.end());
  bucket_bounds bounds;
  for (std::size_t b = 1; b < bucket_count; ++b) bounds[b - 1] = sample[b * sample.size() / bucket_count];
  return bounds;
}

// The horizontal half-width of a disk window's row dy: the largest dx with dx^2 + dy^2 <= r^2 + 2.
struct window_rows {
  std::int32_t r;
  std::array<std::int32_t, 17> half_width;  // by dy + r

  // Per row, bit dx + 8 set for the columns -8 .. 8 that the row covers, so that every row is tested over the
  // same length.
  std::array<std::uint32_t, 17> covers;

  explicit window_rows(std::int32_t radius) : r(radius), half_width{}, covers{} {
    for (std::int32_t dy = -r; dy <= r; ++dy) {
      std::int32_t w = 0;
      while ((w + 1) * (w + 1) + dy * dy <= r * r + 2) ++w;
      half_width[dy + r] = w;
      covers[dy + r] = ((1u << (2 * w + 1)) - 1) << (8 - w);
    }
  }
};

// The buckets from current to last hold the ranks lowest .. lowest + 2 of the window's values; below counts the
// values in buckets before current, covered those up to last.
struct middle_buckets {
  std::int32_t current, below, last, covered;
};

// Finds the middle buckets from those of the window one cell before, bucket by bucket.
inline middle_buckets walk_middle_buckets(const std::uint16_t (&counts)[bucket_count], std::int32_t lowest,
                                          std::int32_t current, std::int32_t below) {
  while (below > lowest) below -= counts[--current];
  while (below + counts[current] <= lowest) below += counts[current++];
  std::int32_t last = current, covered = below + counts[current];
  while (covered <= lowest + 2) covered += counts[++last];
  return {current, below, last, covered};
}

// The same, usually without a branch: the middle seldom moves more than a few buckets from one cell to the next,
// so the sixteen buckets around the previous ones are summed at once, and only a longer way is walked.
inline middle_buckets find_middle_buckets(const std::uint16_t (&counts)[bucket_count], std::int32_t lowest,
                                          std::int32_t current, std::int32_t below) {
#if defined(__AVX2__) && !defined(__SYCL_DEVICE_ONLY__)
  using shorts = std::int16_t __attribute__((ext_vector_type(16)));
  constexpr std::int32_t span = 16;
  const std::int32_t base = std::clamp(current - span / 2, 0, bucket_count - span);
  shorts sums;
  __builtin_memcpy(&sums, counts + base, sizeof(sums));
  const shorts zero = 0;
  sums += __builtin_shufflevector(zero, sums, 0, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30);
  sums += __builtin_shufflevector(zero, sums, 0, 1, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29);
  sums += __builtin_shufflevector(zero, sums, 0, 1, 2, 3, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27);
  sums += __builtin_shufflevector(zero, sums, 0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23);
  std::int16_t within[span];
  __builtin_memcpy(within, &sums, sizeof(sums));
  const std::int32_t below_base = below - (within[current - base] - counts[current]);
  if (below_base <= lowest && below_base + within[span - 1] > lowest + 2) {
    sums += static_cast<std::int16_t>(below_base);
    // up_to[i + 1]: the values in buckets up to base + i; up_to[0]: those before base.
    std::int16_t up_to[span + 1];
    up_to[0] = static_cast<std::int16_t>(below_base);
    __builtin_memcpy(up_to + 1, &sums, sizeof(sums));
    // The number of buckets wholly before a rank (the mask has a bit per byte, two per bucket).
    const auto buckets_before = [&sums](std::int32_t rank) {
      const shorts before = sums <= static_cast<std::int16_t>(rank);
      return std::popcount(static_cast<std::uint32_t>(_mm256_movemask_epi8(std::bit_cast<__m256i>(before)))) / 2;
    };
    const std::int32_t to_current = buckets_before(lowest), to_last = buckets_before(lowest + 2);
    return {base + to_current, up_to[to_current], base + to_last, up_to[to_last + 1]};
  }
#endif
  return walk_middle_buckets(counts, lowest, current, below);
}

// One median pass over a size x size grid, in place. A work-item per row slides its window along the row,
// keeping the window's count per bucket; the three middle ranks lie in a few buckets, whose members are the
// candidates.
template <typename Mean>
void bucket_median_pass(sycl::queue& queue, sycl::buffer<float, 2>& grid, const window_rows& window,
                        std::uint32_t window_size, const Mean& middle_mean) {
  const bucket_bounds bounds = sample_bounds(grid);
  const std::size_t size = grid.get_range()[0], cells = grid.size();
  // Rows are tested row_test_length bucket ids at a time: the padding keeps the last row's reads inside.
  sycl::buffer<std::uint8_t, 1> buckets(sycl::range<1>(cells + row_test_length));
  // The candidates are read from a copy whose rows lie a cache line further apart than a power of two, so that
  // the window's rows do not all fall into one set of the cache.
  const std::size_t spaced_stride = size + 16;
  sycl::buffer<float, 1> spaced(sycl::range<1>(size * spaced_stride));
  queue.submit([&](sycl::handler& cgh) {
    const sycl::accessor in{grid, cgh, sycl::read_only};
    const sycl::accessor out{buckets, cgh, sycl::write_only, sycl::no_init};
    const sycl::accessor copy{spaced, cgh, sycl::write_only, sycl::no_init};
    // A row per work-item, searched eight cells at a time so that their searches overlap.
    cgh.parallel_for(sycl::range<1>(size), [=](sycl::id<1> item) {
      const float* row = in.get_multi_ptr<sycl::access::decorated::no>().get() + item[0] * size;
      std::uint8_t* ids = out.get_multi_ptr<sycl::access::decorated::no>().get() + item[0] * size;
      float* copied = copy.get_multi_ptr<sycl::access::decorated::no>().get() + item[0] * spaced_stride;
      std::size_t x = 0;
      for (; x + 8 <= size; x += 8) buckets_of<8>(row + x, bounds, ids + x);
      for (; x < size; ++x) buckets_of<1>(row + x, bounds, ids + x);
      for (x = 0; x < size; ++x) copied[x] = row[x];
    });
  });
  queue.submit([&](sycl::handler& cgh) {
    const sycl::accessor out{buckets, cgh, sycl::write_only};
    cgh.parallel_for(sycl::range<1>(row_test_length), [=](sycl::id<1> i) { out[cells + i[0]] = 0; });
  });
  queue.submit([&](sycl::handler& cgh) {
    const sycl::accessor in{spaced, cgh, sycl::read_only};
    const sycl::accessor in_buckets{buckets, cgh, sycl::read_only};
    const sycl::accessor out{grid, cgh, sycl::write_only};
    const std::int32_t lowest_rank = static_cast<std::int32_t>(window_size / 2) - 1;
    cgh.parallel_for(sycl::range<1>(size), [=, size = static_cast<std::int64_t>(size)](sycl::id<1> item) {
      const std::int64_t y = static_cast<std::int64_t>(item[0]);
      const float* values = in.get_multi_ptr<sycl::access::decorated::no>().get();
      const std::uint8_t* bucket = in_buckets.get_multi_ptr<sycl::access::decorated::no>().get();
      float* result = out.get_multi_ptr<sycl::access::decorated::no>().get() + y * size;
      const auto clamp = [size](std::int64_t i) { return std::clamp<std::int64_t>(i, 0, size - 1); };
      const std::int32_t r = window.r;
      // Where each window row starts among the bucket ids and among the values.
      std::int64_t row_start[17], value_start[17];
      for (std::int32_t dy = -r; dy <= r; ++dy) {
        row_start[dy + r] = clamp(y + dy) * size;
        value_start[dy + r] = clamp(y + dy) * static_cast<std::int64_t>(spaced_stride);
      }

      // Per window row, the bucket ids leaving and entering the window as it moves to column x are at
      // leaving_start[d] + x and entering_start[d] + x (away from the grid's sides).
      std::int64_t leaving_start[17], entering_start[17];
      for (std::int32_t d = 0; d <= 2 * r; ++d) {
        leaving_start[d] = row_start[d] - 1 - window.half_width[d];
        entering_start[d] = row_start[d] + window.half_width[d];
      }

      std::uint16_t counts[bucket_count] = {};
      for (std::int32_t d = 0; d <= 2 * r; ++d)
        for (std::int64_t dx = -window.half_width[d]; dx <= window.half_width[d]; ++dx)
          ++counts[bucket[row_start[d] + clamp(dx)]];

      // below counts the window's values in buckets before current.
      std::int32_t current = 0, below = 0;
      float candidates[256];
      for (std::int64_t x = 0; x < size; ++x) {
        const bool inside = x >= 8 && x + 8 < size;
        const auto slide = [&](std::uint8_t leaving, std::uint8_t entering) {
          --counts[leaving];
          ++counts[entering];
          below += (entering < current) - (leaving < current);
        };
        if (x - 1 - r >= 0 && x + r < size) {
          for (std::int32_t d = 0; d <= 2 * r; ++d) slide(bucket[leaving_start[d] + x], bucket[entering_start[d] + x]);
        } else if (x > 0) {
          for (std::int32_t d = 0; d <= 2 * r; ++d) {
            const std::int64_t w = window.half_width[d];
            slide(bucket[row_start[d] + clamp(x - 1 - w)], bucket[row_start[d] + clamp(x + w)]);
          }
        }
        const middle_buckets found_buckets = find_middle_buckets(counts, lowest_rank, current, below);
        current = found_buckets.current;
        below = found_buckets.below;
        const std::int32_t last = found_buckets.last, covered = found_buckets.covered;

        // The candidates are the window's values in buckets current .. last; sorted, they are the ranks below ..
        // covered - 1. Inside the grid each window row is tested as one fixed-length mask, and a few candidates
        // are ranked by counting.
        const std::int32_t wanted = covered - below;
        const std::uint8_t first_bucket = static_cast<std::uint8_t>(current);
        const std::uint8_t span = static_cast<std::uint8_t>(last - current);
        const std::uint32_t k = static_cast<std::uint32_t>(lowest_rank - below);
        if (inside) {
          const std::int64_t left = x - 8;
          std::uint32_t hit_masks[17], rows_hit = 0;
          for (std::int32_t d = 0; d <= 2 * r; ++d) {
            hit_masks[d] = buckets_in_range(bucket + row_start[d] + left, first_bucket, span) & window.covers[d];
            rows_hit |= static_cast<std::uint32_t>(hit_masks[d] != 0) << d;
          }
          // Rows without hits are skipped as a whole. Few candidates lie one or two to a row: those two are
          // taken without branching; many are packed a row at a time.
          std::int32_t found = 0;
          for (; rows_hit != 0; rows_hit &= rows_hit - 1) {
            const std::int32_t d = std::countr_zero(rows_hit);
            const float* row = values + value_start[d] + left;
            std::uint32_t hits = hit_masks[d];
            if (wanted > few_candidates) {
              found += static_cast<std::int32_t>(append_hits(row, hits, candidates + found));
              continue;
            }
            for (int i = 0; i < 2; ++i) {
              candidates[found] = row[std::min(std::countr_zero(hits), 16)];
              found += hits != 0;
              hits &= hits - 1;
            }
            for (; hits != 0; hits &= hits - 1) candidates[found++] = row[std::countr_zero(hits)];
          }
        } else {
          std::int32_t found = 0;
          for (std::int32_t d = 0; d <= 2 * r; ++d) {
            const std::int64_t w = window.half_width[d];
            for (std::int64_t dx = -w; dx <= w; ++dx) {
              const std::int64_t column = clamp(x + dx);
              if (bucket_in_range(bucket[row_start[d] + column], first_bucket, span))
                candidates[found++] = values[value_start[d] + column];
            }
          }
        }
        const auto count = static_cast<std::uint32_t>(wanted);
        result[x] = middle_mean(count <= sorted_candidates ? ranks_of_few(candidates, count, k)
                                                           : ranks_from(candidates, count, k));
      }
    });
  });
}

}  // namespace median_filter::detail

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
#include <vector>

#include <sycl/sycl.hpp>

#include "selection.hpp"

namespace median_filter::detail {

inline constexpr int bucket_count = 256;
using bucket_bounds = std::array<std::uint32_t, bucket_count - 1>;

// An unsigned key in the order of the floats (for values that are not NaN).
inline std::uint32_t ordered_key(float value) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
}

// The number of bounds not above the value's key: buckets follow the order of the values.
inline std::uint8_t bucket_of(float value, const bucket_bounds& bounds) {
  const std::uint32_t key = ordered_key(value);
  std::uint32_t low = 0;
  for (std::uint32_t step = 128; step > 0; step >>= 1)
    if (low + step - 1 < bounds.size() && bounds[low + step - 1] <= key) low += step;
  return static_cast<std::uint8_t>(low);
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

  // Per row, 1 for the columns -8 .. 8 that the row covers, so that every row is tested over the same length.
  std::array<std::array<std::uint8_t, 17>, 17> covers;

  explicit window_rows(std::int32_t radius) : r(radius), half_width{}, covers{} {
    for (std::int32_t dy = -r; dy <= r; ++dy) {
      std::int32_t w = 0;
      while ((w + 1) * (w + 1) + dy * dy <= r * r + 2) ++w;
      half_width[dy + r] = w;
      for (std::int32_t dx = -w; dx <= w; ++dx) covers[dy + r][dx + 8] = 1;
    }
  }
};

// One median pass over a size x size grid. A work-item per row slides its window along the row, keeping the
// window's count per bucket; the three middle ranks lie in a few buckets, whose members are the candidates.
template <typename Mean>
void bucket_median_pass(sycl::queue& queue, sycl::buffer<float, 2>& source, sycl::buffer<float, 2>& destination,
                        const window_rows& window, std::uint32_t window_size, const Mean& middle_mean) {
  const bucket_bounds bounds = sample_bounds(source);
  sycl::buffer<std::uint8_t, 2> buckets(source.get_range());
  queue.submit([&](sycl::handler& cgh) {
    const sycl::accessor in{source, cgh, sycl::read_only};
    const sycl::accessor out{buckets, cgh, sycl::write_only, sycl::no_init};
    cgh.parallel_for(source.get_range(), [=](sycl::id<2> cell) { out[cell] = bucket_of(in[cell], bounds); });
  });
  queue.submit([&](sycl::handler& cgh) {
    const sycl::accessor in{source, cgh, sycl::read_only};
    const sycl::accessor in_buckets{buckets, cgh, sycl::read_only};
    const sycl::accessor out{destination, cgh, sycl::write_only};
    const std::int64_t size = static_cast<std::int64_t>(source.get_range()[0]);
    const std::int32_t lowest_rank = static_cast<std::int32_t>(window_size / 2) - 1;
    cgh.parallel_for(sycl::range<1>(source.get_range()[0]), [=](sycl::id<1> item) {
      const std::int64_t y = static_cast<std::int64_t>(item[0]);
      const float* values = in.get_multi_ptr<sycl::access::decorated::no>().get();
      const std::uint8_t* bucket = in_buckets.get_multi_ptr<sycl::access::decorated::no>().get();
      float* result = out.get_multi_ptr<sycl::access::decorated::no>().get() + y * size;
      const auto clamp = [size](std::int64_t i) { return std::clamp<std::int64_t>(i, 0, size - 1); };
      const std::int32_t r = window.r;
      std::int64_t row_start[17];
      for (std::int32_t dy = -r; dy <= r; ++dy) row_start[dy + r] = clamp(y + dy) * size;

      std::uint16_t counts[bucket_count] = {};
      for (std::int32_t d = 0; d <= 2 * r; ++d)
        for (std::int64_t dx = -window.half_width[d]; dx <= window.half_width[d]; ++dx)
          ++counts[bucket[row_start[d] + clamp(dx)]];

      // below counts the window's values in buckets before current.
      std::int32_t current = 0, below = 0;
      float candidates[256];
      for (std::int64_t x = 0; x < size; ++x) {
        const bool inside = x >= 8 && x + 8 < size;
        if (x > 0) {
          const bool unclamped = x - 1 - r >= 0 && x + r < size;
          for (std::int32_t d = 0; d <= 2 * r; ++d) {
            const std::int64_t w = window.half_width[d];
            const std::uint8_t* row = bucket + row_start[d];
            const std::uint8_t leaving = unclamped ? row[x - 1 - w] : row[clamp(x - 1 - w)];
            const std::uint8_t entering = unclamped ? row[x + w] : row[clamp(x + w)];
            --counts[leaving];
            ++counts[entering];
            below += (entering < current) - (leaving < current);
          }
        }
        while (below > lowest_rank) below -= counts[--current];
        while (below + counts[current] <= lowest_rank) below += counts[current++];
        std::int32_t last = current, covered = below + counts[current];
        while (covered <= lowest_rank + 2) covered += counts[++last];

        // The candidates are the window's values in buckets current .. last; sorted, they are the ranks below ..
        // covered - 1. Inside the grid each window row is tested as one fixed-length mask.
        const std::int32_t wanted = covered - below;
        const std::uint8_t first_bucket = static_cast<std::uint8_t>(current);
        const std::uint8_t span = static_cast<std::uint8_t>(last - current);
        const auto in_range = [first_bucket, span](std::uint8_t b) {
          return static_cast<std::uint8_t>(b - first_bucket) <= span;
        };
        std::int32_t found = 0;
        for (std::int32_t d = 0; d <= 2 * r && found < wanted; ++d) {
          if (inside) {
            const std::uint8_t* row = bucket + row_start[d] + x - 8;
            std::uint32_t hits = 0;
            for (int j = 0; j < 17; ++j) hits |= static_cast<std::uint32_t>(window.covers[d][j] & in_range(row[j])) << j;
            for (; hits != 0; hits &= hits - 1)
              candidates[found++] = values[row_start[d] + x - 8 + std::countr_zero(hits)];
          } else {
            const std::int64_t w = window.half_width[d];
            for (std::int64_t dx = -w; dx <= w; ++dx) {
              const std::int64_t i = row_start[d] + clamp(x + dx);
              if (in_range(bucket[i])) candidates[found++] = values[i];
            }
          }
        }
        result[x] = middle_mean(ranks_from(candidates, static_cast<std::uint32_t>(found),
                                           static_cast<std::uint32_t>(lowest_rank - below)));
      }
    });
  });
}

}  // namespace median_filter::detail

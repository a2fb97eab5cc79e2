// The median pass by ranks within tiles: the values around a tile of cells are sorted once, and a window is then
// a set of bits over that order, so that its three middle values are at its set bits of ranks k .. k + 2. Moving
// the window by a cell flips the bits of the values leaving and entering it; nothing depends on how the values
// are spread, so smooth and noisy grids cost the same. It gives the sorting network's bits whenever selection by
// value does: no NaN, zeros of one sign only, and every value below the padding; other tiles are sorted cell by
// cell.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

#include <sycl/sycl.hpp>

#if defined(__BMI2__) && !defined(__SYCL_DEVICE_ONLY__)
#include <immintrin.h>
#endif

#include "kernels/accessor_pointer.hpp"
#include "median_filter.hpp"
#include "selection.hpp"

namespace median_filter::detail {

// An unsigned key in the order of the floats (for values that are not NaN).
inline std::uint32_t ordered_key(float value) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
}

// A tile is tile_side x tile_side output cells, whose windows share one sorting of the values around them.
inline constexpr std::int32_t tile_side = 32;
inline constexpr std::int32_t largest_area = (tile_side + 2 * max_radius) * (tile_side + 2 * max_radius);

// Positions 0 .. count - 1 ordered by their keys (ties in position order), by least significant digit first
// radix sorting of the keys' offsets from the smallest, 11 bits at a time and only as many digits as they use.
// Writes order; scratch is as long.
inline void sort_positions(const std::uint32_t* keys, std::int32_t count, std::uint16_t* order,
                           std::uint16_t* scratch) {
  constexpr std::int32_t digit_bits = 11, digits = 1 << digit_bits;
  std::uint32_t smallest = keys[0], largest = keys[0];
  for (std::int32_t i = 1; i < count; ++i) {
    smallest = std::min(smallest, keys[i]);
    largest = std::max(largest, keys[i]);
  }
  const std::int32_t used_bits = std::bit_width(largest - smallest);
  std::uint16_t* from = order;
  std::uint16_t* to = scratch;
  for (std::int32_t i = 0; i < count; ++i) from[i] = static_cast<std::uint16_t>(i);
  for (std::int32_t shift = 0; shift < used_bits; shift += digit_bits) {
    const auto digit = [&](std::int32_t position) { return ((keys[position] - smallest) >> shift) & (digits - 1); };
    std::uint16_t start[digits] = {};
    for (std::int32_t i = 0; i < count; ++i) ++start[digit(i)];
    std::uint16_t sum = 0;
    for (std::int32_t d = 0; d < digits; ++d) sum = static_cast<std::uint16_t>(sum + std::exchange(start[d], sum));
    for (std::int32_t i = 0; i < count; ++i) to[start[digit(from[i])]++] = from[i];
    std::swap(from, to);
  }
  if (from != order) std::copy(from, from + count, order);
}

// The position of the set bit of word with n set bits below it (word has more than n).
inline std::int32_t select_bit(std::uint64_t word, std::int32_t n) {
#if defined(__BMI2__) && !defined(__SYCL_DEVICE_ONLY__)
  return std::countr_zero(_pdep_u64(std::uint64_t{1} << n, word));
#else
  for (; n > 0; --n) word &= word - 1;
  return std::countr_zero(word);
#endif
}

// The ranks of the values in a window, as bits over the sorted values of its tile's area. Tracks the word that
// holds the lowest of the three middle ranks, and how many ranks lie in the words before it.
class rank_set {
 public:
  static constexpr std::int32_t word_count = (largest_area + 63) / 64;

  void add(std::int32_t rank) { flip(rank, 1); }
  void remove(std::int32_t rank) { flip(rank, -1); }

  // The set bits of ranks lowest .. lowest + 2 (counted from 0).
  std::array<std::int32_t, 3> middle(std::int32_t lowest) {
    while (below_ > lowest) below_ -= std::popcount(words_[--word_]);
    for (std::int32_t in_word; below_ + (in_word = std::popcount(words_[word_])) <= lowest; ++word_) below_ += in_word;
    const std::int32_t first = 64 * word_ + select_bit(words_[word_], lowest - below_);
    const std::int32_t second = next_after(first);
    return {first, second, next_after(second)};
  }

 private:
  void flip(std::int32_t rank, std::int32_t sign) {
    words_[rank >> 6] ^= std::uint64_t{1} << (rank & 63);
    below_ += (rank >> 6) < word_ ? sign : 0;
  }

  // The first set bit after bit.
  std::int32_t next_after(std::int32_t bit) const {
    std::int32_t word = bit >> 6;
    std::uint64_t rest = words_[word] & ~((std::uint64_t{2} << (bit & 63)) - 1);
    while (rest == 0) rest = words_[++word];
    return 64 * word + std::countr_zero(rest);
  }

  std::array<std::uint64_t, word_count> words_{};
  std::int32_t word_ = 0, below_ = 0;
};

// The disk window of radius r: the half-width of each row, and the offsets (in a grid w cells wide) of the cells
// that leave and enter it when it moves one cell right, left or down.
struct window_moves {
  enum direction { right, left, down };
  std::int32_t r;
  std::array<std::int32_t, 2 * max_radius + 1> half_width;  // by dy + r; also the half-height by dx + r
  std::array<std::array<std::int32_t, 2 * max_radius + 1>, 3> leaving, entering;

  window_moves(std::int32_t radius, std::int32_t width) : r(radius), half_width{}, leaving{}, entering{} {
    for (std::int32_t d = -r; d <= r; ++d) {
      const std::int32_t w = window_half_width(r, d);
      half_width[d + r] = w;
      // Moving right, row d loses its cell left of the new window and gains its rightmost; down, column d loses
      // the cell above and gains its lowest.
      leaving[right][d + r] = d * width - w - 1;
      entering[right][d + r] = d * width + w;
      leaving[left][d + r] = d * width + w + 1;
      entering[left][d + r] = d * width - w;
      leaving[down][d + r] = (-w - 1) * width + d;
      entering[down][d + r] = w * width + d;
    }
  }
};

// One median pass from source to destination (size x size), a work-item per tile of tile_side x tile_side cells.
// middle_mean(three_ranks) gives a cell from its window's middle values. A tile whose area holds a NaN, zeros of
// both signs or a value at or above the padding is filtered by cell(grid, size, y, x) instead, which sorts.
template <typename Mean, typename Cell>
void ranked_tiles_pass(sycl::queue& queue, sycl::buffer<float, 2>& source, sycl::buffer<float, 2>& destination,
                       std::int32_t radius, std::uint32_t window_size, float padding, const Mean& middle_mean,
                       const Cell& cell) {
  const std::int64_t size = static_cast<std::int64_t>(source.get_range()[0]);
  const std::int64_t tiles = (size + tile_side - 1) / tile_side;
  const std::int32_t lowest_rank = static_cast<std::int32_t>(window_size / 2) - 1;
  queue.submit([&](sycl::handler& cgh) {
    const sycl::accessor in{source, cgh, sycl::read_only};
    const sycl::accessor out{destination, cgh, sycl::write_only, sycl::no_init};
    cgh.parallel_for(sycl::range<2>(tiles, tiles), [=](sycl::id<2> tile) {
      const float* grid = kernels::pointer_of(in);
      float* result = kernels::pointer_of(out);
      const std::int64_t y0 = static_cast<std::int64_t>(tile[0]) * tile_side;
      const std::int64_t x0 = static_cast<std::int64_t>(tile[1]) * tile_side;
      const std::int32_t rows = static_cast<std::int32_t>(std::min<std::int64_t>(tile_side, size - y0));
      const std::int32_t columns = static_cast<std::int32_t>(std::min<std::int64_t>(tile_side, size - x0));

      // The area: the tile and r cells around it, border cells repeated outwards.
      const std::int32_t width = columns + 2 * radius, height = rows + 2 * radius, area = width * height;
      float values[largest_area];
      std::uint32_t keys[largest_area];
      bool unordered = false, positive_zero = false, negative_zero = false;
      for (std::int32_t ay = 0; ay < height; ++ay) {
        const float* row = grid + std::clamp<std::int64_t>(y0 - radius + ay, 0, size - 1) * size;
        for (std::int32_t ax = 0; ax < width; ++ax) {
          const float v = row[std::clamp<std::int64_t>(x0 - radius + ax, 0, size - 1)];
          values[ay * width + ax] = v;
          keys[ay * width + ax] = ordered_key(v);
          unordered |= !(v < padding);
          positive_zero |= v == 0.0f && !std::signbit(v);
          negative_zero |= v == 0.0f && std::signbit(v);
        }
      }
      if (unordered || (positive_zero && negative_zero)) {
        for (std::int32_t ty = 0; ty < rows; ++ty)
          for (std::int32_t tx = 0; tx < columns; ++tx)
            result[(y0 + ty) * size + x0 + tx] = cell(grid, size, y0 + ty, x0 + tx);
        return;
      }
      std::uint16_t order[largest_area], scratch[largest_area];
      sort_positions(keys, area, order, scratch);
      std::uint16_t rank_of[largest_area];
      float sorted[largest_area];
      for (std::int32_t rank = 0; rank < area; ++rank) {
        rank_of[order[rank]] = static_cast<std::uint16_t>(rank);
        sorted[rank] = values[order[rank]];
      }

      // The window starts at the tile's first cell and snakes: right along even rows, left along odd ones.
      const window_moves moves(radius, width);
      rank_set window;
      std::int32_t centre = radius * width + radius;
      for (std::int32_t dy = -radius; dy <= radius; ++dy)
        for (std::int32_t dx = -moves.half_width[dy + radius]; dx <= moves.half_width[dy + radius]; ++dx)
          window.add(rank_of[centre + dy * width + dx]);
      const auto move = [&](window_moves::direction to, std::int32_t step) {
        centre += step;
        for (std::int32_t d = 0; d <= 2 * radius; ++d) {
          window.remove(rank_of[centre + moves.leaving[to][d]]);
          window.add(rank_of[centre + moves.entering[to][d]]);
        }
      };
      for (std::int32_t ty = 0; ty < rows; ++ty) {
        const bool rightwards = ty % 2 == 0;
        if (ty > 0) move(window_moves::down, width);
        for (std::int32_t i = 0; i < columns; ++i) {
          if (i > 0) rightwards ? move(window_moves::right, 1) : move(window_moves::left, -1);
          const std::int32_t tx = rightwards ? i : columns - 1 - i;
          const std::array<std::int32_t, 3> ranks = window.middle(lowest_rank);
          const three_ranks middle{sorted[ranks[0]], sorted[ranks[1]], sorted[ranks[2]]};
          result[(y0 + ty) * size + x0 + tx] = middle_mean(middle);
        }
      }
    });
  });
}

}  // namespace median_filter::detail

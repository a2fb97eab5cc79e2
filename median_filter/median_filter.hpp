// Median filtering of a square grid: each pass replaces every cell by the mean of the three middle values of a
// disk-shaped window around it (squared radius r^2 + 2), with border cells repeated outwards.
#pragma once

#include <cstdint>

#include <sycl/sycl.hpp>

#include "parameters.hpp"

namespace median_filter {

inline constexpr std::int32_t max_radius = 8;

// The half-width of the disk window's row dy (|dy| <= r): the largest dx <= r with dx^2 + dy^2 <= r^2 + 2.
constexpr std::int32_t window_half_width(std::int32_t r, std::int32_t dy) {
  std::int32_t w = 0;
  while (w < r && (w + 1) * (w + 1) + dy * dy <= r * r + 2) ++w;
  return w;
}

// The number of offsets (dx, dy) in [-r, r]^2 with dx^2 + dy^2 <= r^2 + 2; 0 for r < 0.
constexpr std::uint32_t median_window_size(std::int32_t r) {
  std::uint32_t count = 0;
  for (std::int32_t dy = -r; dy <= r; ++dy) count += 2 * static_cast<std::uint32_t>(window_half_width(r, dy)) + 1;
  return count;
}

// The smallest power of two not below n (1 for 0).
constexpr std::uint32_t next_power_of_two(std::uint32_t n) {
  std::uint32_t p = 1;
  while (p < n) p <<= 1;
  return p;
}

static_assert(median_window_size(max_radius) == 213 && next_power_of_two(213) == 256);

// The length of the sorted window the filter runs with: the largest window padded to a power of two.
inline constexpr std::uint32_t sort_length = next_power_of_two(median_window_size(max_radius));

// Runs params.iterations passes over the size x size grid and returns when the result is in the grid.
// SortLength is the length of the sorted window: the largest window padded to a power of two.
template <std::uint32_t SortLength>
void filter(sycl::queue& queue, float* grid, Parameters params);

extern template void filter<sort_length>(sycl::queue&, float*, Parameters);

}  // namespace median_filter

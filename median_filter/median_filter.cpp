#include "median_filter.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <optional>
#include <utility>

#include "ranked_tiles.hpp"
#include "selection.hpp"
#include "frame/grid_buffers.hpp"

namespace median_filter {
namespace {

// Fills the sorted window behind the real values, so that it sorts after every value below it.
constexpr float padding = 1.0e8f;
static_assert(std::bit_cast<std::uint32_t>(padding) == 0x4CBEBC20);
// The mean of the three middle values is taken with this factor, the float nearest 0.333333 (not 1/3).
constexpr float one_third = 0.333333f;
static_assert(std::bit_cast<std::uint32_t>(one_third) == 0x3EAAAA9F);

struct offset {
  std::int32_t dy, dx;
};

// The window's offsets in gathering order (rows outer, columns inner).
template <std::uint32_t Length>
struct disk_window {
  std::array<offset, Length> offsets{};
  std::uint32_t count = 0;

  explicit disk_window(std::int32_t r) {
    for (std::int32_t dy = -r; dy <= r; ++dy) {
      const std::int32_t w = window_half_width(r, dy);
      for (std::int32_t dx = -w; dx <= w; ++dx) offsets[count++] = {dy, dx};
    }
  }
};

// Sorts s ascending with the bitonic network of Length entries.
template <std::uint32_t Length>
void bitonic_sort(float (&s)[Length]) {
  for (std::uint32_t k = 2; k <= Length; k <<= 1)
    for (std::uint32_t j = k >> 1; j > 0; j >>= 1)
      for (std::uint32_t i = 0; i < Length; ++i) {
        const std::uint32_t l = i ^ j;
        if (l <= i) continue;
        const bool ascending = (i & k) == 0;
        if (ascending ? s[i] > s[l] : s[i] < s[l]) std::swap(s[i], s[l]);
      }
}

// Selection by value yields the same bits as the sorting network unless the window holds a NaN (which the
// network's comparisons place by position) or zeros of both signs (which compare equal, so only the network's
// order decides which one lands where).
template <std::uint32_t Length>
bool selection_matches_network(const float (&s)[Length], std::uint32_t n) {
  bool positive_zero = false, negative_zero = false;
  for (std::uint32_t i = 0; i < n; ++i) {
    if (s[i] != s[i]) return false;
    if (s[i] == 0.0f) (std::signbit(s[i]) ? negative_zero : positive_zero) = true;
  }
  return !(positive_zero && negative_zero);
}

// The mean of the three middle values, added in this order.
float mean_of_middle(const detail::three_ranks& middle) {
  return ((middle.middle + middle.above) + middle.below) * one_third;
}

// The mean of the three middle values of the n window values in s, padded to Length entries.
template <std::uint32_t Length>
float middle_mean(float (&s)[Length], std::uint32_t n) {
  for (std::uint32_t i = n; i < Length; ++i) s[i] = padding;
  const std::uint32_t m = n / 2;
  if (!selection_matches_network(s, n)) {
    bitonic_sort(s);
    return mean_of_middle({s[m - 1], s[m], s[m + 1]});
  }
  return mean_of_middle(detail::ranks_from(s, Length, m - 1));
}

}  // namespace

template <std::uint32_t SortLength>
void filter(sycl::queue& queue, float* grid, Parameters params) {
  static_assert(next_power_of_two(median_window_size(max_radius)) <= SortLength);
  const sycl::range<2> extent(params.size, params.size);
  sycl::buffer<float, 2> source = make_buffer(grid, extent, queue, true);
  // Each pass writes a second buffer, made when first needed.
  std::optional<sycl::buffer<float, 2>> destination;
  bool result_in_grid = true;
  // A window of one cell has no middle three: the smallest radius is 1.
  const std::int32_t radius = std::clamp(params.radius, 1, max_radius);
  const disk_window<SortLength> window(radius);
  // A cell by the sorting network, for tiles where selection by value could differ from it.
  const auto sorted_cell = [window](const float* in, std::int64_t size, std::int64_t y, std::int64_t x) {
    float s[SortLength];
    for (std::uint32_t k = 0; k < window.count; ++k) {
      const std::int64_t row = std::clamp<std::int64_t>(y + window.offsets[k].dy, 0, size - 1);
      const std::int64_t col = std::clamp<std::int64_t>(x + window.offsets[k].dx, 0, size - 1);
      s[k] = in[row * size + col];
    }
    return middle_mean(s, window.count);
  };
  for (std::uint32_t i = 0; i < params.iterations; ++i) {
    if (!destination) destination.emplace(extent, sycl::property_list{sycl::no_init});
    detail::ranked_tiles_pass(queue, source, *destination, radius, window.count, padding, mean_of_middle, sorted_cell);
    std::swap(source, *destination);
    result_in_grid = !result_in_grid;
  }
  if (!result_in_grid) {
    queue.submit([&](sycl::handler& cgh) {
      const sycl::accessor in{source, cgh, sycl::read_only};
      const sycl::accessor out{*destination, cgh, sycl::write_only};
      cgh.parallel_for(extent, [=](sycl::id<2> cell) { out[cell] = in[cell]; });
    });
  }
}

template void filter<sort_length>(sycl::queue&, float*, Parameters);

}  // namespace median_filter

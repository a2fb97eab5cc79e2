// Active lists in bands of rows. A flow launch files each particle that stays active under the band of rows it
// stopped in, so that the next launch's consecutive work-items, which the threads take in runs, hold particles
// of neighbouring bands: each thread's walks and renders then stay in one region of the level, whose cache lines
// its own core keeps. The order of a list changes no result (visits add whole ones, path sums are fixed point).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include <sycl/sycl.hpp>

namespace parallel_erosion {

inline constexpr std::int32_t max_bands = 64;

// A launch moves a particle by at most 11 cells, so with bands at least this tall it stops in its own band or a
// neighbouring one.
inline constexpr std::int32_t min_band_rows = 16;

// The bands of a level: count bands of rows_per_band rows, the last one taking the rows left over.
struct row_bands {
  std::int32_t count, rows_per_band;

  explicit row_bands(std::int64_t rows)
      : count(static_cast<std::int32_t>(std::clamp<std::int64_t>(rows / min_band_rows, 1, max_bands))),
        rows_per_band(static_cast<std::int32_t>(std::max<std::int64_t>(rows / count, 1))) {}

  // The band of row coordinate y (anything, NaN included).
  std::int32_t of(float y) const {
    const float row = sycl::fmin(sycl::fmax(y, 0.0f), static_cast<float>(count * rows_per_band));
    return sycl::min(static_cast<std::int32_t>(row) / rows_per_band, count - 1);
  }
};

// Per band, the number of listed particles whose position lies in it.
using band_counts = std::array<std::uint32_t, max_bands>;

// The band counters sit a cache line apart, as threads of neighbouring bands add to them at once.
inline constexpr std::size_t band_counter_stride = 16;

// The counter of band b in a buffer of band counters (an accessor of either kind).
template <typename Counters>
auto& band_counter(const Counters& counters, std::int32_t b) {
  return counters[static_cast<std::size_t>(b) * band_counter_stride];
}

// Where a launch's work-items find their particles: work-item g of segment s (start[s] <= g < start[s + 1]) reads
// list entry base[s] + g - start[s]. Segment s holds the particles counted in band s.
struct list_layout {
  std::int32_t segments = 1;
  std::array<std::uint32_t, max_bands + 1> start{};
  std::array<std::uint32_t, max_bands> base{};

  std::uint32_t count() const { return start[segments]; }

  struct entry {
    std::uint32_t index;  // into the list
    std::int32_t segment;
  };

  entry entry_of(std::uint32_t g) const {
    std::int32_t low = 0, high = segments - 1;  // the last segment starting at or before g
    while (low < high) {
      const std::int32_t middle = (low + high + 1) / 2;
      if (start[middle] <= g)
        low = middle;
      else
        high = middle - 1;
    }
    return {base[low] + g - start[low], low};
  }

  // The list of counts[b] particles in each band b, without room to spare.
  static list_layout exact(const band_counts& counts, std::int32_t bands) {
    list_layout layout;
    layout.segments = bands;
    for (std::int32_t b = 0; b < bands; ++b) {
      layout.base[b] = layout.start[b];
      layout.start[b + 1] = layout.start[b] + counts[b];
    }
    return layout;
  }

  // Room in the next list for the particles that stay active, band by band: a band receives at most the particles
  // now in it and in its two neighbours, so the list needs at most three times as many entries as are listed.
  static list_layout filing(const band_counts& now, std::int32_t bands) {
    list_layout layout;
    layout.segments = bands;
    std::uint32_t next = 0;
    for (std::int32_t b = 0; b < bands; ++b) {
      layout.base[b] = next;
      next += now[b] + (b > 0 ? now[b - 1] : 0) + (b + 1 < bands ? now[b + 1] : 0);
    }
    return layout;
  }

  // The filed list once the launch has filed filed[b] particles under each band b.
  list_layout filled(const band_counts& filed) const {
    list_layout layout = *this;
    for (std::int32_t b = 0; b < segments; ++b) layout.start[b + 1] = layout.start[b] + filed[b];
    return layout;
  }
};

}  // namespace parallel_erosion

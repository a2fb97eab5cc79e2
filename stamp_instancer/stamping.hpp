// Merging stamps into the grids: an instance's pixels over a range of rows, and the bands of rows that the
// stamping hands out, each band walking every instance in index order.
#pragma once

#include <cstdint>

#include <sycl/sycl.hpp>

#include "instance_id.hpp"
#include "parameters.hpp"
#include "stamp_footprint.hpp"

namespace stamp_instancer {

// What a transparent stamp pixel (exactly 0) counts as before the base height is added.
inline constexpr float transparent_pixel_value = -99999.0f;

// The value a stamp pixel gives a cell under an instance of base height z.
inline float stamped_value(float pixel, float z) { return (pixel == 0.0f ? transparent_pixel_value : pixel) + z; }

// Merges instance n's pixels that land on rows [row_begin, row_end) of the grid into heights by maximum: a value
// above the cell's replaces it and writes the instance's id, an equal one (or NaN on either side) changes
// nothing. Instances taken in index order over the same rows thus leave the lowest index among equal winners.
inline void stamp_rows(const stamp_layout& layout, std::uint64_t n, const Instance& instance, const float* atlas,
                       float* heights, float* ids, std::int64_t row_begin, std::int64_t row_end) {
  const std::int64_t left = stamp_origin(instance.x, layout.stamp_width);
  const std::int64_t top = stamp_origin(instance.y, layout.stamp_height);
  const pixel_span rows = span_within(top, layout.stamp_height, row_begin, row_end);
  const pixel_span columns = span_within(left, layout.stamp_width, 0, layout.width);
  if (rows.empty() || columns.empty()) return;
  const float id = instance_id(n);
  const float z = instance.z;
  for (std::int64_t py = rows.first; py < rows.end; ++py) {
    const float* pixels =
        atlas + atlas_offset(instance.stamp, layout.stamp_pixels, static_cast<std::uint32_t>(layout.stamp_width),
                             static_cast<std::uint64_t>(py), 0);
    const std::int64_t cell_row = (top + py) * layout.width + left;
    float* height_row = heights + cell_row;
    float* id_row = ids + cell_row;
    for (std::int64_t px = columns.first; px < columns.end; ++px) {
      const float value = stamped_value(pixels[px], z);
      if (value > height_row[px]) {
        height_row[px] = value;
        id_row[px] = id;
      }
    }
  }
}

// The bands of rows that the stamping hands out: at least 32 rows and at most 256 bands, so that a band's cells
// stay in the caches and the walk over every instance that each band makes stays small beside the stamping.
struct row_bands {
  std::int64_t rows_per_band, count;

  static row_bands of(std::int64_t height) {
    constexpr std::int64_t fewest_rows = 32, most_bands = 256;
    const std::int64_t rows = sycl::max(fewest_rows, (height + most_bands - 1) / most_bands);
    return {rows, (height + rows - 1) / rows};
  }
};

// Band b's work: every instance whose stamp reaches its rows, in index order.
inline void stamp_band(const stamp_layout& layout, const row_bands& bands, std::int64_t band, const Instance* instances,
                       std::int64_t instance_count, const float* atlas, float* heights, float* ids) {
  const std::int64_t row_begin = band * bands.rows_per_band;
  const std::int64_t row_end = sycl::min(row_begin + bands.rows_per_band, layout.height);
  for (std::int64_t n = 0; n < instance_count; ++n) {
    const Instance instance = instances[n];
    const std::int64_t top = stamp_origin(instance.y, layout.stamp_height);
    if (top >= row_end || top + layout.stamp_height <= row_begin) continue;
    stamp_rows(layout, static_cast<std::uint64_t>(n), instance, atlas, heights, ids, row_begin, row_end);
  }
}

}  // namespace stamp_instancer

/*
 * Turns float grids into 8-bit greyscale or RGB PNG files through libpng's simplified write API.
 * Each public writer maps every cell through level_of over a value_range, which is either the one
 * given or, in the shorter overloads, the finite minimum and maximum that range_of finds over all
 * the grids, then hands the bytes to write_png. The RGB writers check that the three grids share a
 * shape and interleave their levels per cell.
 */
#include "png_image.hpp"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr std::uint8_t mid_grey = 128;

// Starts at +infinity and -infinity so the first finite cell sets both ends; with no finite cell
// the range stays inverted, and level_of then treats its span as not positive.
value_range range_of(std::initializer_list<const float_grid*> grids) {
  value_range range{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  for (const float_grid* grid : grids)
    for (float cell : grid->cells) {
      if (!std::isfinite(cell)) continue;
      range.low = std::min(range.low, static_cast<double>(cell));
      range.high = std::max(range.high, static_cast<double>(cell));
    }
  return range;
}

// The 8-bit level of a value over the range, in double so that a span as wide as the float range does not
// overflow.
std::uint8_t level_of(float cell, const value_range& range) {
  const double span = range.high - range.low;
  // NaN is tested first, so it gives 0 even on a flat range.
  if (std::isnan(cell)) return 0;
  // The negated test also catches zero, negative and NaN spans, including the inverted range
  // range_of returns when no cell is finite.
  if (!(span > 0.0)) return mid_grey;
  // Example: range 0..2 and cell 0.5 give fraction 0.25, 63.75, rounded to 64; infinite cells
  // clamp to 0 or 255.
  const double fraction = std::clamp((static_cast<double>(cell) - range.low) / span, 0.0, 1.0);
  return static_cast<std::uint8_t>(std::lround(fraction * 255.0));
}

// Writes width x height pixels of the format's channels, interleaved row by row.
void write_png(const std::filesystem::path& path, std::size_t width, std::size_t height, png_uint_32 format,
               const std::vector<std::uint8_t>& pixels) {
  // libpng's limit is checked before the sizes are narrowed to png_uint_32.
  if (width > PNG_UINT_31_MAX || height > PNG_UINT_31_MAX)
    throw std::runtime_error("grid too large for a PNG file: " + path.string());
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = format;
  // A row stride of 0 lets libpng derive the row length from width and format, so pixels must hold
  // width * height * channels bytes, top row first.
  if (!png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr)) {
    // The message is copied before png_image_free releases the image.
    const std::string message = image.message;
    png_image_free(&image);
    throw std::runtime_error("cannot write " + path.string() + ": " + message);
  }
}

}  // namespace

void write_greyscale_png(const std::filesystem::path& path, const float_grid& grid) {
  write_greyscale_png(path, grid, range_of({&grid}));
}

void write_greyscale_png(const std::filesystem::path& path, const float_grid& grid, const value_range& shown) {
  std::vector<std::uint8_t> levels(grid.cells.size());
  std::transform(grid.cells.begin(), grid.cells.end(), levels.begin(),
                 [&](float cell) { return level_of(cell, shown); });
  write_png(path, grid.width, grid.height, PNG_FORMAT_GRAY, levels);
}

void write_rgb_png(const std::filesystem::path& path, const float_grid& red, const float_grid& green,
                   const float_grid& blue) {
  write_rgb_png(path, red, green, blue, range_of({&red, &green, &blue}));
}

void write_rgb_png(const std::filesystem::path& path, const float_grid& red, const float_grid& green,
                   const float_grid& blue, const value_range& shown) {
  // Only green and blue are compared, so red sets the shape.
  for (const float_grid* channel : {&green, &blue})
    if (channel->width != red.width || channel->height != red.height)
      throw std::runtime_error("colour channels of different shapes for " + path.string());
  std::vector<std::uint8_t> pixels;
  pixels.reserve(3 * red.cells.size());
  // Bytes go R, G, B for each cell, cells in grid order.
  for (std::size_t i = 0; i < red.cells.size(); ++i)
    for (const float_grid* channel : {&red, &green, &blue}) pixels.push_back(level_of(channel->cells[i], shown));
  write_png(path, red.width, red.height, PNG_FORMAT_RGB, pixels);
}

/*
 * Writes a float grid as an 8-bit greyscale PNG through libpng's simplified write API. range_of
 * finds the lowest and highest finite cells, to_grey_levels maps every cell linearly onto 0 to 255
 * over that range, and write_greyscale_png hands the resulting bytes, one per cell row by row, to
 * png_image_write_to_file.
 */
#include "png_image.hpp"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The level given to every non-NaN cell when the grid has no spread: all finite cells equal, or no
// finite cell at all.
constexpr std::uint8_t mid_grey = 128;

// Starts inverted (low +inf, high -inf) so the first finite cell sets both ends; with no finite
// cell it stays inverted.
struct finite_range {
  double low = std::numeric_limits<double>::infinity();
  double high = -std::numeric_limits<double>::infinity();
};

finite_range range_of(const std::vector<float>& cells) {
  finite_range range;
  for (float cell : cells) {
    // Infinities and NaN are skipped so that a single one of them cannot stretch the range.
    if (!std::isfinite(cell)) continue;
    range.low = std::min(range.low, static_cast<double>(cell));
    range.high = std::max(range.high, static_cast<double>(cell));
  }
  return range;
}

// In double, so that a span as wide as the float range does not overflow.
std::vector<std::uint8_t> to_grey_levels(const std::vector<float>& cells) {
  const finite_range range = range_of(cells);
  const double span = range.high - range.low;
  std::vector<std::uint8_t> levels(cells.size());
  std::transform(cells.begin(), cells.end(), levels.begin(), [&](float cell) -> std::uint8_t {
    if (std::isnan(cell)) return 0;
    // With no finite cell the span is -inf minus +inf, which is -inf, so this catches that case as
    // well as a flat grid.
    if (!(span > 0.0)) return mid_grey;
    // For example, low 2, high 6, cell 3 gives (3 - 2) / 4 = 0.25, then 63.75, which rounds to 64;
    // the clamp sends +inf cells to 255 and -inf cells to 0.
    const double fraction = std::clamp((static_cast<double>(cell) - range.low) / span, 0.0, 1.0);
    return static_cast<std::uint8_t>(std::lround(fraction * 255.0));
  });
  return levels;
}

}  // namespace

void write_greyscale_png(const std::filesystem::path& path, const float_grid& grid) {
  // Checked before the narrowing casts below, which would otherwise cut the sizes silently.
  if (grid.width > PNG_UINT_31_MAX || grid.height > PNG_UINT_31_MAX)
    throw std::runtime_error("grid too large for a PNG file: " + path.string());
  const std::vector<std::uint8_t> levels = to_grey_levels(grid.cells);

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(grid.width);
  image.height = static_cast<png_uint_32>(grid.height);
  image.format = PNG_FORMAT_GRAY;
  // A row stride of 0 lets libpng derive it from the width and the grey format, one byte per cell;
  // no colour map is needed.
  if (!png_image_write_to_file(&image, path.c_str(), 0, levels.data(), 0, nullptr)) {
    // The message is copied out before png_image_free releases the image's state.
    const std::string message = image.message;
    png_image_free(&image);
    throw std::runtime_error("cannot write " + path.string() + ": " + message);
  }
}

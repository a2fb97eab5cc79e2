// Pictures of float grids as PNG files.
#pragma once

#include <filesystem>

#include "float_grid.hpp"

// The values a picture spans: low shows as 0, high as full intensity.
struct value_range {
  double low;
  double high;
};

// Writes the grid as an 8-bit greyscale PNG, black at its lowest finite value and white at its highest. A flat
// grid comes out mid grey and NaN cells black. Throws std::runtime_error when the file cannot be written.
void write_greyscale_png(const std::filesystem::path& path, const float_grid& grid);

// The same over a fixed range instead of the grid's own, so that pictures of several grids compare: values beyond
// the range are clamped to its ends.
void write_greyscale_png(const std::filesystem::path& path, const float_grid& grid, const value_range& shown);

// Writes three grids of one shape as the red, green and blue of an 8-bit colour PNG, over one range shared by the
// three, from their lowest finite value to their highest, so that equal values show as grey and a channel's share
// of a colour keeps its weight. Flat grids come out mid grey and NaN values 0. Throws std::runtime_error when the
// grids differ in shape or the file cannot be written.
void write_rgb_png(const std::filesystem::path& path, const float_grid& red, const float_grid& green,
                   const float_grid& blue);

// The same over a fixed range instead of the grids' own, so that a picture shows its values as they are: values
// beyond the range are clamped to its ends.
void write_rgb_png(const std::filesystem::path& path, const float_grid& red, const float_grid& green,
                   const float_grid& blue, const value_range& shown);

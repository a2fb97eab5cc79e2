// Pictures of float grids as PNG files.
#pragma once

#include <filesystem>

#include "float_grid.hpp"

// Writes the grid as an 8-bit greyscale PNG, black at its lowest finite value and white at its highest. A flat
// grid comes out mid grey and NaN cells black. Throws std::runtime_error when the file cannot be written.
void write_greyscale_png(const std::filesystem::path& path, const float_grid& grid);

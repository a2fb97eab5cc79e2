// Synthetic terrain for the demo, so that it needs no data files.
#pragma once

#include <cstddef>
#include <cstdint>

#include "float_grid.hpp"

// A width x height heightfield of fractal gradient noise with heights in [0, 1]; the same seed gives the same
// terrain, with as many hills and valleys across the longer side whatever the size.
float_grid fractal_terrain(std::size_t width, std::size_t height, std::uint32_t seed);

// The size x size heightfield of fractal_terrain.
float_grid fractal_terrain(std::size_t size, std::uint32_t seed);

// The grid with about one cell in twenty raised or lowered sharply, as a scan with dropouts would be.
float_grid with_speckles(float_grid grid, std::uint32_t seed);

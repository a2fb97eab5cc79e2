// A rectangular grid of floats, row-major with the width fastest.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

struct float_grid {
  float_grid(std::size_t width, std::size_t height) : width(width), height(height), cells(width * height) {}

  float& at(std::size_t x, std::size_t y) { return cells[y * width + x]; }
  float at(std::size_t x, std::size_t y) const { return cells[y * width + x]; }

  std::size_t width;
  std::size_t height;
  std::vector<float> cells;
};

// Three grids of one shape: the channels of a colour.
using colour_grids = std::array<float_grid, 3>;

// What a walk sees of a height grid: the bilinear height and gradient at a position and whether the position may
// be walked on. Shared by the flow walk and the colour walks.
#pragma once

#include <cstdint>

#include "kernels/bilinear_sample.hpp"

namespace flow {

// A row-major height grid; cell (r, c) covers c <= x < c + 1, r <= y < r + 1 and holds the height at its centre.
struct walk_grid {
  const float* heights;
  std::int64_t rows, columns;

  // Inside leaves a whole cell to the right and below, so every cell a sample reads lies in the grid. A NaN
  // coordinate is not inside.
  bool inside(float x, float y) const {
    return x >= 0.0f && x < static_cast<float>(columns) - 1.0f && y >= 0.0f && y < static_cast<float>(rows) - 1.0f;
  }

  // The height and gradient at an inside position.
  kernels::height_sample sample(float x, float y) const {
    return kernels::sample_bilinear(heights, columns, rows, x, y);
  }
};

}  // namespace flow

// What the shaper's whole-grid kernels share: a cell's index, row x columns + column in 32-bit signed arithmetic
// (its grids hold fewer than 2^31 cells), and the copy of a grid between device arrays.
#pragma once

#include <cstdint>

#include <sycl/sycl.hpp>

namespace thermal_shaper {

inline std::int32_t cell_index(const sycl::item<2>& cell, std::int32_t columns) {
  return static_cast<std::int32_t>(cell[0]) * columns + static_cast<std::int32_t>(cell[1]);
}

// Copies a grid of the given extent (rows, columns) from one device array to another as a kernel, which the
// device spreads over all its threads. Returns without waiting.
inline void submit_grid_copy(sycl::queue& queue, const float* from, float* to, const sycl::range<2>& extent) {
  const auto columns = static_cast<std::int32_t>(extent[1]);
  queue.parallel_for(extent, [=](sycl::item<2> cell) {
    const std::int32_t i = cell_index(cell, columns);
    to[i] = from[i];
  });
}

}  // namespace thermal_shaper

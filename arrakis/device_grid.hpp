// The dune state's grids: W x H device arrays of floats, row-major, whose raw pointers the kernels capture.
#pragma once

#include <cstdint>

#include <sycl/sycl.hpp>

#include "frame/usm_ptr.hpp"
#include "periodic_grid.hpp"

namespace arrakis {

using device_grid = usm_ptr<float, 2>;

inline grid_extent extent_of(const device_grid& grid) {
  return {static_cast<std::uint32_t>(grid->range[1]), static_cast<std::uint32_t>(grid->range[0])};
}

// The cell of a work item over the range {H, W}: x the column, y the row.
inline std::uint32_t column_of(sycl::item<2> cell) { return static_cast<std::uint32_t>(cell[1]); }
inline std::uint32_t row_of(sycl::item<2> cell) { return static_cast<std::uint32_t>(cell[0]); }

}  // namespace arrakis

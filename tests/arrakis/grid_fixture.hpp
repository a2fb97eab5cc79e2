// What the dune kernel tests share: square host grids and the device arrays over them on the library's queue.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <sycl/sycl.hpp>

#include "arrakis/device_grid.hpp"
#include "tests/support/frame_fixture.hpp"

namespace arrakis {

inline std::vector<float> square_grid(std::uint32_t side, float value) {
  return std::vector<float>(std::size_t{side} * side, value);
}

inline std::size_t at(std::uint32_t x, std::uint32_t y, std::uint32_t side) { return std::size_t{y} * side + x; }

class dune_kernels : public test_support::frame_fixture {
 protected:
  // The caller's cells in place, as the module holds its grids on the CPU device; they hold the kernels' results
  // once the queue has drained.
  device_grid over(std::vector<float>& cells, std::uint32_t side) {
    return device_grid(sycl::range<2>(side, side), queue, cells.data(), true, true);
  }

  sycl::queue queue = test_support::library_queue();
};

}  // namespace arrakis

// What the lighting kernel tests share: a record for a grid size, host grids and buffers over them on the
// library's queue.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <sycl/sycl.hpp>

#include "lighting/parameters.hpp"
#include "tests/support/frame_fixture.hpp"

namespace lighting {

// A record of width x height cells, one world unit per cell and stored heights as world heights; every other
// field 0.
inline Parameters record_of(std::int32_t width, std::int32_t height) {
  Parameters params{};
  params.width = width;
  params.height = height;
  params.extent = static_cast<float>(width);
  params.height_scale = 1.0f;
  return params;
}

class lighting_kernels : public test_support::frame_fixture {
 protected:
  // A buffer over the caller's cells in place; they hold the kernel's results once the buffer is gone.
  template <typename T>
  static sycl::buffer<T, 2> over(std::vector<T>& cells, std::int32_t width, std::int32_t height) {
    return sycl::buffer<T, 2>(cells.data(), sycl::range<2>(height, width), {sycl::property::buffer::use_host_ptr{}});
  }

  sycl::queue queue = test_support::library_queue();
};

}  // namespace lighting

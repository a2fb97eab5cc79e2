// The copy of one float grid buffer into another of the same range, a row per work-item.
#pragma once

#include <algorithm>
#include <cstddef>

#include <sycl/sycl.hpp>

#include "accessor_pointer.hpp"

namespace kernels {

// Submits the copy of from into to; nothing waits.
inline void copy_grid(sycl::queue& queue, sycl::buffer<float, 2>& from, sycl::buffer<float, 2>& to) {
  queue.submit([&](sycl::handler& cgh) {
    const sycl::accessor source{from, cgh, sycl::read_only};
    const sycl::accessor target{to, cgh, sycl::write_only, sycl::no_init};
    const std::size_t columns = from.get_range()[1];
    cgh.parallel_for(sycl::range<1>(from.get_range()[0]), [=](sycl::id<1> row) {
      const float* first = pointer_of(source) + row[0] * columns;
      std::copy(first, first + columns, pointer_of(target) + row[0] * columns);
    });
  });
}

}  // namespace kernels

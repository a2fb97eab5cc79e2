// The plain pointer behind a device accessor, for kernels that index a grid's memory themselves (a row at a
// time, or a cell by its linear index).
#pragma once

#include <sycl/sycl.hpp>

namespace kernels {

template <typename Accessor>
auto* pointer_of(const Accessor& accessor) {
  return accessor.template get_multi_ptr<sycl::access::decorated::no>().get();
}

}  // namespace kernels

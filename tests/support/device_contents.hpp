// What a device array or a buffer holds, copied to the host.
#pragma once

#include <vector>

#include <sycl/sycl.hpp>

#include "frame/usm_ptr.hpp"

namespace test_support {

// Copied through the array's queue, once the work before it has ended.
template <typename T, int Dim>
std::vector<T> contents_of(const usm_ptr<T, Dim>& array) {
  std::vector<T> values(array->count());
  if (!values.empty()) array->queue.memcpy(values.data(), array->data, array->bytes()).wait();
  return values;
}

template <typename T, int Dims>
std::vector<T> contents_of(sycl::buffer<T, Dims>& buffer) {
  const sycl::host_accessor cells(buffer, sycl::read_only);
  return std::vector<T>(cells.get_pointer(), cells.get_pointer() + buffer.size());
}

}  // namespace test_support

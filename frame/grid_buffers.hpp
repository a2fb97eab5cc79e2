// SYCL buffers over the caller's grids: in place on a CPU device, copied to and from other devices.
#pragma once

#include <cstddef>

#include <sycl/sycl.hpp>

// A one-cell buffer holding T{}: what kernels take for an absent optional grid.
template <typename T, int Dims>
sycl::buffer<T, Dims> placeholder_buffer() {
  sycl::range<Dims> one;
  for (int d = 0; d < Dims; ++d) one[d] = 1;
  sycl::buffer<T, Dims> placeholder(one);
  sycl::host_accessor cell(placeholder, sycl::write_only, sycl::no_init);
  cell.data()[0] = T{};
  return placeholder;
}

template <typename T, int Dims>
sycl::buffer<T, Dims> buffer_over(T* host, const sycl::range<Dims>& extent, const sycl::queue& queue, bool write_back) {
  if (host == nullptr) return placeholder_buffer<T, Dims>();
  sycl::buffer<T, Dims> buffer = queue.get_device().is_cpu()
                                     ? sycl::buffer<T, Dims>(host, extent, {sycl::property::buffer::use_host_ptr{}})
                                     : sycl::buffer<T, Dims>(host, extent);
  if (!write_back) {
    buffer.set_write_back(false);
    buffer.set_final_data(nullptr);
  }
  return buffer;
}

// A (height, width) grid over the caller's floats; a null grid gives the one-cell placeholder.
inline sycl::buffer<float, 2> make_buffer(float* host, sycl::range<2> size, const sycl::queue& queue, bool write_back) {
  return buffer_over(host, size, queue, write_back);
}

// A (height, width) grid over the caller's floats that a run only reads: never written back. A null grid gives the
// one-cell placeholder.
inline sycl::buffer<float, 2> make_read_only_buffer(const float* host, sycl::range<2> size, const sycl::queue& queue) {
  return buffer_over(const_cast<float*>(host), size, queue, false);
}

// An array of count records over the caller's memory; a null array gives the one-element placeholder.
template <typename T>
sycl::buffer<T, 1> make_buffer(T* host, std::size_t count, const sycl::queue& queue, bool write_back) {
  return buffer_over(host, sycl::range<1>(count), queue, write_back);
}

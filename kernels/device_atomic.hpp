// The atomic view kernels take of a cell that several work-items update: relaxed, as the updates only add up
// and no other memory is published through them, and seen across the whole device.
#pragma once

#include <sycl/sycl.hpp>

namespace kernels {

template <typename T>
using device_atomic = sycl::atomic_ref<T, sycl::memory_order::relaxed, sycl::memory_scope::device>;

}  // namespace kernels

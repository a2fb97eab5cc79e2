// Helpers of the runtime's tests, beside the shared ones: a handler that records what it receives, queues on the
// host and on a simulated GPU, USM arrays that free themselves and launch sizes either side of the serial limit.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <sycl/sycl.hpp>

#include "tests/support/runtime_fixture.hpp"
#include "tests/support/scramble.hpp"
#include "tests/support/simulated_devices.hpp"
#include "tests/support/work_item_order.hpp"

namespace hostsycl_test {

using namespace test_support;

// Records every call of an asynchronous handler. Must outlive the queues that use its handler.
struct error_log {
  int calls = 0;
  std::vector<std::exception_ptr> errors;

  sycl::async_handler handler() {
    return [this](sycl::exception_list list) {
      ++calls;
      for (const std::exception_ptr& e : list) errors.push_back(e);
    };
  }
};

inline std::string message_of(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "<not a std::exception>";
  }
}

// The code of a sycl::exception; errc::success stands for an error of any other type.
inline sycl::errc errc_of(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const sycl::exception& e) {
    return static_cast<sycl::errc>(e.code().value());
  } catch (...) {
    return sycl::errc::success;
  }
}

// A queue on the host device and one on a simulated GPU of the given memory, both reporting to one log.
template <std::size_t GpuMemory = std::size_t{1} << 30>
class host_and_gpu_test : public runtime_test {
 protected:
  error_log log;
  simulated_device gpu{device_config{.memory_capacity = GpuMemory}};
  sycl::queue host_q{host_device(), log.handler()};
  sycl::queue gpu_q{gpu.device(), log.handler()};
};

template <typename T>
struct usm_deleter {
  sycl::context context;
  void operator()(T* p) const { sycl::free(p, context); }
};
template <typename T>
using usm_array = std::unique_ptr<T[], usm_deleter<T>>;

// Shared memory of n elements set to value.
template <typename T>
usm_array<T> shared_array(const sycl::queue& q, std::size_t n, T value = T{}) {
  T* p = sycl::malloc_shared<T>(n, q);
  if (p == nullptr && n > 0) throw std::bad_alloc();
  for (std::size_t i = 0; i < n; ++i) p[i] = value;
  return usm_array<T>(p, usm_deleter<T>{q.get_context()});
}

template <typename T>
using global_atomic = sycl::atomic_ref<T, sycl::memory_order::relaxed, sycl::memory_scope::device,
                                       sycl::access::address_space::global_space>;

// Launch sizes on either side of the runtime's switch from a serial loop to a parallel region.
inline constexpr std::size_t small_launch = 251;
inline constexpr std::size_t large_launch = std::size_t{1} << 20;

}  // namespace hostsycl_test

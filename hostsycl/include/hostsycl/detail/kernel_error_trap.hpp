// Keeps the first exception that a kernel's work-items throw, so that it can be posted as an asynchronous
// error once the launch is over; later work of the launch is skipped.
#pragma once

#include <atomic>
#include <exception>
#include <mutex>

#include "async_errors.hpp"

namespace sycl::detail {

class kernel_error_trap {
 public:
  bool failed() const { return failed_.load(std::memory_order_relaxed); }

  // Call inside a catch block.
  void capture() noexcept {
    std::lock_guard lock(mutex_);
    if (!first_) first_ = std::current_exception();
    failed_.store(true, std::memory_order_relaxed);
  }

  void post_if_failed() {
    if (first_) post_async_error(first_);
  }

 private:
  std::atomic<bool> failed_{false};
  std::mutex mutex_;
  std::exception_ptr first_;
};

}  // namespace sycl::detail

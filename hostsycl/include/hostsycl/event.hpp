// event: a handle on submitted work. Work is complete when submit returns, so waiting only delivers errors.
#pragma once

#include <memory>
#include <vector>

#include "hostsycl/detail/queue_impl.hpp"
#include "info.hpp"

namespace sycl {

class event {
 public:
  event() = default;
  explicit event(std::shared_ptr<detail::queue_impl> queue) : queue_(std::move(queue)) {}

  void wait() {}
  void wait_and_throw() {
    if (queue_) queue_->throw_asynchronous();
  }
  static void wait(const std::vector<event>&) {}
  static void wait_and_throw(const std::vector<event>& events) {
    for (event e : events) e.wait_and_throw();
  }

  template <typename Descriptor>
  typename Descriptor::return_type get_info() const {
    static_assert(std::is_same_v<Descriptor, info::event::command_execution_status>, "unknown event descriptor");
    return info::event_command_status::complete;
  }

 private:
  std::shared_ptr<detail::queue_impl> queue_;
};

}  // namespace sycl

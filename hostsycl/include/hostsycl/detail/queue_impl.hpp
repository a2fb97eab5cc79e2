// The state that all copies of one queue share.
#pragma once

#include <memory>

#include "hostsycl/exception.hpp"
#include "hostsycl/platform.hpp"

namespace sycl::detail {

class queue_impl {
 public:
  queue_impl(std::shared_ptr<device_impl> device, std::shared_ptr<context_impl> context, async_handler handler,
             bool in_order)
      : device_(std::move(device)), context_(std::move(context)), handler_(std::move(handler)), in_order_(in_order) {}

  // Delivers the pending asynchronous errors: the whole process-wide list goes to this queue's handler.
  ~queue_impl();

  device_impl& device() const { return *device_; }
  const std::shared_ptr<device_impl>& device_ptr() const { return device_; }
  const std::shared_ptr<context_impl>& context_ptr() const { return context_; }
  bool in_order() const { return in_order_; }

  void throw_asynchronous();

 private:
  std::shared_ptr<device_impl> device_;
  std::shared_ptr<context_impl> context_;
  async_handler handler_;  // empty: the default handler, which reports and terminates
  bool in_order_;
};

}  // namespace sycl::detail

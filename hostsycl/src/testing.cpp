/*
 * Gives tests a simulated device, registered with the runtime for exactly its object's lifetime, a
 * scope guard that hides the host device, and direct access to the asynchronous error queue.
 */
#include "hostsycl/testing.hpp"

#include "hostsycl/detail/async_errors.hpp"

namespace hostsycl::testing {
namespace {

// Takes the config by value so that its strings and vectors are moved into the description, not
// copied.
sycl::detail::device_description describe(device_config config) {
  sycl::detail::device_description d;
  d.backend_id = config.backend_id;
  d.type = config.type;
  d.name = std::move(config.name);
  d.vendor = std::move(config.vendor);
  d.driver_version = std::move(config.driver_version);
  d.architecture = std::move(config.architecture);
  d.properties = std::move(config.properties);
  d.aspects = std::move(config.aspects);
  d.memory_capacity = config.memory_capacity;
  d.sub_group_sizes = std::move(config.sub_group_sizes);
  return d;
}

}  // namespace

simulated_device::simulated_device(device_config config)
    : impl_(std::make_shared<sycl::detail::device_impl>(describe(std::move(config)), true)) {
  sycl::detail::register_device(impl_);
}

// Unregisters by raw pointer the same device_impl that the constructor registered.
simulated_device::~simulated_device() { sycl::detail::unregister_device(impl_.get()); }

sycl::device simulated_device::device() const { return sycl::device(impl_); }

device_counters simulated_device::counters() const { return impl_->counters(); }

void simulated_device::fail_launch(std::size_t launches_from_now, std::exception_ptr error) {
  impl_->fail_launch(launches_from_now, std::move(error));
}

// Visibility is set, not restored: when guards nest, the first one destroyed makes the host device
// visible again.
hidden_host_device::hidden_host_device() { sycl::detail::set_host_device_visible(false); }
hidden_host_device::~hidden_host_device() { sycl::detail::set_host_device_visible(true); }

void post_async_error(std::exception_ptr error) { sycl::detail::post_async_error(std::move(error)); }

std::size_t pending_async_errors() { return sycl::detail::count_async_errors(); }

}  // namespace hostsycl::testing

// For tests: simulated devices that run kernels on the host but keep their memory apart, as a GPU does, with
// counters of what crossed and faults to inject.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <set>
#include <string>

#include <sycl/sycl.hpp>

#include "hostsycl/runtime_queries.hpp"

namespace hostsycl::testing {

struct device_config {
  int backend_id = cuda;  // a backend_number
  sycl::info::device_type type = sycl::info::device_type::gpu;
  std::string name = "Simulated GPU";
  std::string vendor = "Simulated vendor";
  std::string driver_version = "1.0";
  std::string architecture = "sm_86";
  std::map<int, std::uint64_t> properties;  // by property_number; those not listed read 0
  std::set<int> aspects = {usm_device_allocations_aspect, usm_host_allocations_aspect};  // aspect_numbers present
  std::size_t memory_capacity = std::size_t{1} << 30;
};

using device_counters = sycl::detail::device_counters;

// Registers a device for as long as it lives; it is enumerated after the host device and earlier simulated ones.
class simulated_device {
 public:
  explicit simulated_device(device_config config);
  ~simulated_device();
  simulated_device(const simulated_device&) = delete;
  simulated_device& operator=(const simulated_device&) = delete;

  sycl::device device() const;
  device_counters counters() const;

  // The launch that comes this many launches from now (1 = the next) posts the error instead of running.
  void fail_launch(std::size_t launches_from_now, std::exception_ptr error);

 private:
  std::shared_ptr<sycl::detail::device_impl> impl_;
};

// Hides the host device from enumeration for as long as it lives.
class hidden_host_device {
 public:
  hidden_host_device();
  ~hidden_host_device();
  hidden_host_device(const hidden_host_device&) = delete;
  hidden_host_device& operator=(const hidden_host_device&) = delete;
};

// Posts an asynchronous error now, as a device would.
void post_async_error(std::exception_ptr error);
std::size_t pending_async_errors();

// Live allocations of host (pinned) USM memory, over all contexts.
std::size_t live_host_allocations();

}  // namespace hostsycl::testing

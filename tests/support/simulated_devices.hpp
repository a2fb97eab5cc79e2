// Simulated devices for tests: presets of the device descriptions the library's device part meets.
#pragma once

#include <cstddef>
#include <string>

#include <sycl/sycl.hpp>

#include "hostsycl/runtime_queries.hpp"
#include "hostsycl/testing.hpp"

namespace test_support {

using hostsycl::testing::device_config;
using hostsycl::testing::hidden_host_device;
using hostsycl::testing::simulated_device;

// The runtime's numbering of backends, device properties and support aspects, for describing devices.
using enum hostsycl::backend_number;
using enum hostsycl::property_number;
using enum hostsycl::aspect_number;

// A device that passes every filter of the device scan: 1 GiB, device and host allocations, a current driver
// and, on CUDA, a supported architecture.
device_config usable_device(const std::string& name, int backend = cuda,
                            sycl::info::device_type type = sycl::info::device_type::gpu);

// A usable GPU on OpenCL that cannot allocate pinned host memory.
device_config gpu_without_host_allocations();

device_config with_vendor(device_config config, std::string vendor);
device_config with_memory(device_config config, std::size_t capacity);

}  // namespace test_support

/*
 * Builds simulated device descriptions for tests: a usable device with USM device and host
 * allocations, a GPU lacking host allocations, and copies with the vendor or memory capacity
 * replaced.
 */
#include "tests/support/simulated_devices.hpp"

#include <utility>

namespace test_support {

device_config usable_device(const std::string& name, int backend, sycl::info::device_type type) {
  device_config config;
  config.backend_id = backend;
  config.type = type;
  config.name = name;
  // Backends other than cuda and hip get the version text 1.0.
  config.driver_version = backend == cuda ? "12040" : backend == hip ? "60033231" : "1.0";
  config.architecture = "sm_86";
  config.properties = {{global_memory_size_property, 0x40000000}, {vendor_id_property, 0x10de}};
  config.aspects = {usm_device_allocations_aspect, usm_host_allocations_aspect};
  return config;
}

device_config gpu_without_host_allocations() {
  device_config config = usable_device("Plain GPU", opencl);
  // Replaces the whole aspect list, so only device allocations remain.
  config.aspects = {usm_device_allocations_aspect};
  return config;
}

device_config with_vendor(device_config config, std::string vendor) {
  config.vendor = std::move(vendor);
  return config;
}

device_config with_memory(device_config config, std::size_t capacity) {
  config.memory_capacity = capacity;
  return config;
}

}  // namespace test_support

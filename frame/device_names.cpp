/*
 * Maps a device's backend to its display text and a queue's device to a display name, putting the
 * processor's brand in place of the runtime's host-device name.
 */
#include "device_names.hpp"

#include "processor_info.hpp"
#include "runtime_adapter.hpp"

std::string backend_name(const sycl::device& device) {
  switch (runtime::backend(device)) {
    case runtime::cuda:
      return "CUDA";
    case runtime::hip:
      return "HIP";
    case runtime::level_zero:
      return "Level Zero";
    case runtime::opencl:
      return "OpenCL";
    case runtime::openmp_host:
      return "Native";
    default:
      return "Unknown";
  }
}

std::string device_display_name(const sycl::queue& queue) {
  std::string name = queue.get_device().get_info<sycl::info::device::name>();
  return name == "hipSYCL OpenMP host device" ? processor_brand() : name;
}

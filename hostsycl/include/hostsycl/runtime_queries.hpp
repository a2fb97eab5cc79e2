// Queries particular to this runtime: backend ids, driver and architecture texts, numbered device properties
// and numbered support aspects, with the names of the numbers.
#pragma once

#include <cstdint>
#include <string>

namespace sycl {
class device;
}

namespace hostsycl {

// The backend ids backend_id gives.
enum backend_number : int { cuda = 0, hip = 1, level_zero = 2, opencl = 3, openmp_host = 4 };

// The numbered unsigned properties device_property reads.
enum property_number : int { global_memory_size_property = 41, vendor_id_property = 47 };

// The numbered support aspects device_supports tells.
enum aspect_number : int {
  host_unified_memory_aspect = 2,
  usm_device_allocations_aspect = 9,
  usm_host_allocations_aspect = 10,
  usm_shared_allocations_aspect = 11,
};

int backend_id(const sycl::device& device);
std::string driver_version(const sycl::device& device);
std::string architecture(const sycl::device& device);

std::uint64_t device_property(const sycl::device& device, int number);
bool device_supports(const sycl::device& device, int aspect);

}  // namespace hostsycl

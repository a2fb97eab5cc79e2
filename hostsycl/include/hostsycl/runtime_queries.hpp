// Queries particular to this runtime: backend ids, driver and architecture texts, numbered device properties
// and numbered support aspects.
#pragma once

#include <cstdint>
#include <string>

#include "device.hpp"

namespace hostsycl {

// 0 CUDA, 1 HIP, 2 Level Zero, 3 OpenCL, 4 OpenMP host.
int backend_id(const sycl::device& device);
std::string driver_version(const sycl::device& device);
std::string architecture(const sycl::device& device);

// Numbered unsigned device properties (41 global memory size, 47 vendor id, ...).
std::uint64_t device_property(const sycl::device& device, int number);
// Numbered device support aspects (2 host unified memory, 9 USM device allocations, 10 USM host allocations, ...).
bool device_supports(const sycl::device& device, int aspect);

}  // namespace hostsycl

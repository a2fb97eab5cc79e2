// The device queries that are particular to the SYCL runtime underneath: backend ids, driver and architecture
// texts, numbered device properties and numbered support aspects. Everything else uses standard SYCL.
#pragma once

#include <cstdint>
#include <string>

#include <sycl/sycl.hpp>

namespace runtime {

// The runtime's backend numbers.
enum backend_id : int { cuda = 0, hip = 1, level_zero = 2, opencl = 3, openmp_host = 4 };

int backend(const sycl::device& device);
std::string driver_version(const sycl::device& device);
std::string architecture(const sycl::device& device);

inline constexpr int global_memory_size_property = 41;
inline constexpr int vendor_id_property = 47;
std::uint64_t property(const sycl::device& device, int number);

inline constexpr int host_unified_memory_aspect = 2;
inline constexpr int usm_device_allocations_aspect = 9;
inline constexpr int usm_host_allocations_aspect = 10;
bool has_aspect(const sycl::device& device, int number);

}  // namespace runtime

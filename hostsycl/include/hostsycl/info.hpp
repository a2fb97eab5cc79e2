// Information descriptors of devices, platforms and events, and the device aspects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sycl {

// Capabilities a device may report. The enumerators take implicit values in order, so inserting
// one renumbers every enumerator after it.
enum class aspect {
  cpu,
  gpu,
  accelerator,
  custom,
  emulated,
  host_debuggable,
  fp16,
  fp64,
  atomic64,
  image,
  online_compiler,
  online_linker,
  queue_profiling,
  usm_device_allocations,
  usm_host_allocations,
  usm_atomic_host_allocations,
  usm_shared_allocations,
  usm_atomic_shared_allocations,
  usm_system_allocations,
};

// Backends, numbered as the runtime numbers them.
enum class backend { cuda = 0, hip = 1, level_zero = 2, opencl = 3, omp = 4 };

namespace info {

// The same enumeration also serves as the filter of platform::get_devices, whose default, all,
// takes every device.
enum class device_type { cpu, gpu, accelerator, custom, automatic, host, all };

namespace device {
// Each descriptor is an empty tag type that carries only its result type. A get_info call names it
// as a template argument and returns Descriptor::return_type.
struct device_type {
  using return_type = info::device_type;
};
struct name {
  using return_type = std::string;
};
struct vendor {
  using return_type = std::string;
};
struct driver_version {
  using return_type = std::string;
};
struct version {
  using return_type = std::string;
};
struct vendor_id {
  using return_type = std::uint32_t;
};
struct max_compute_units {
  using return_type = std::uint32_t;
};
struct max_work_group_size {
  using return_type = std::size_t;
};
struct global_mem_size {
  using return_type = std::uint64_t;
};
struct local_mem_size {
  using return_type = std::uint64_t;
};
struct max_mem_alloc_size {
  using return_type = std::uint64_t;
};
// This query yields a list of sizes rather than a single number.
struct sub_group_sizes {
  using return_type = std::vector<std::size_t>;
};
}  // namespace device

namespace platform {
// platform::get_info answers name through platform_name and answers vendor and version with fixed
// texts. Any other descriptor stops compilation at its static_assert.
struct name {
  using return_type = std::string;
};
struct vendor {
  using return_type = std::string;
};
struct version {
  using return_type = std::string;
};
}  // namespace platform

// These are the stages a command goes through, in order. The descriptor below reports one of them.
enum class event_command_status { submitted, running, complete };
namespace event {
struct command_execution_status {
  using return_type = event_command_status;
};
}  // namespace event

}  // namespace info
}  // namespace sycl

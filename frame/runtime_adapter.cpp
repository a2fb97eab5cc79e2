/*
 * Forwards each runtime-specific device query to the matching hostsycl function, so that other
 * files use only these names.
 */
#include "runtime_adapter.hpp"

#include "hostsycl/runtime_queries.hpp"

namespace runtime {

int backend(const sycl::device& device) { return hostsycl::backend_id(device); }
std::string driver_version(const sycl::device& device) { return hostsycl::driver_version(device); }
std::string architecture(const sycl::device& device) { return hostsycl::architecture(device); }
std::uint64_t property(const sycl::device& device, int number) { return hostsycl::device_property(device, number); }
bool has_aspect(const sycl::device& device, int number) { return hostsycl::device_supports(device, number); }

}  // namespace runtime

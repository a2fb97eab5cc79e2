/*
 * Answers device queries that the standard interface lacks, each by reading a field of the
 * implementation's description or by forwarding to its property and aspect lookups.
 */
#include "hostsycl/runtime_queries.hpp"

#include "hostsycl/device.hpp"

namespace hostsycl {

int backend_id(const sycl::device& device) { return device.impl()->description().backend_id; }

std::string driver_version(const sycl::device& device) { return device.impl()->description().driver_version; }

std::string architecture(const sycl::device& device) { return device.impl()->description().architecture; }

std::uint64_t device_property(const sycl::device& device, int number) { return device.impl()->property(number); }

bool device_supports(const sycl::device& device, int aspect) { return device.impl()->has_aspect(aspect); }

}  // namespace hostsycl

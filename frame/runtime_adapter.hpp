// The device queries that are particular to the SYCL runtime underneath: backend ids, driver and architecture
// texts, numbered device properties and numbered support aspects. Everything else uses standard SYCL.
#pragma once

#include <cstdint>
#include <string>

#include <sycl/sycl.hpp>

#include "hostsycl/runtime_queries.hpp"

namespace runtime {

// The runtime's numbering of backends, properties and aspects.
using enum hostsycl::backend_number;
using enum hostsycl::property_number;
using enum hostsycl::aspect_number;

int backend(const sycl::device& device);
std::string driver_version(const sycl::device& device);
std::string architecture(const sycl::device& device);
std::uint64_t property(const sycl::device& device, int number);
bool has_aspect(const sycl::device& device, int number);

}  // namespace runtime
